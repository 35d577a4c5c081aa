// The recorder's one window: port buttons, address box, time-window list, Reset, the plot
// and the start and end times of the sweep, with the handlers that run them.
#pragma once

#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "BusJobs.h"
#include "SweepSaving.h"
#include "WindowServices.h"
#include "i2c_sio.h"

class PortMenu;
class PortStatus;
class QLabel;
class QRadioButton;
class QTimer;

namespace Ui {
class TForm1;
}

// The state the handlers share; all zero when the window is made.
struct RecorderState {
  int32_t ConverterAddr = 0;  // write address read at the last Reset; the tick uses its low byte
  int32_t SweepX = 0;         // plot column of the next sample
  Sample4 NewSample = 0;      // read in this tick
  Sample4 OldSample = 0;      // read in the tick before; Reset keeps it
  ReadStatus NewStatus = ReadStatus::kMeasured;  // whether NewSample is a measurement
  ReadStatus OldStatus = ReadStatus::kMeasured;  // ... and OldSample, which a held column shows
  uint8_t OldAddress = 0;                        // the converter address OldSample was read at
  // The sweep's last measured sample, where the next measured column's strokes start; none
  // until the sweep has one.
  std::optional<Sample4> LastMeasured;
  int64_t SweepStartUs =
      0;  // sweep clock when the sweep's ticks started: its columns count from here
};

// The window's bus work runs through the executor of its services, on the bus thread in the
// program: every handler asks and returns, and the answer is handled when it comes back. The
// bus thread also keeps the sweep's ticks and sends each read's answer the same way.

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Builds the window from its layout and runs FormCreate, which asks for the search; its
  // answer checks the found port's button or shows the message, then Reset. No tick is read
  // until the start-up's checks are over.
  explicit TForm1(WindowServices services = DesktopServices(), QWidget* parent = nullptr);
  ~TForm1() override;

  // Each runs when its port button becomes checked: tests that port once more.
  void RaB_Com1Click();
  void RaB_Com2Click();
  // Reset: starts a new sweep with the address and time window shown now.
  void Cmd_ResetClick();
  // Asks for one sample of the four channels; Timer1Sampled draws it. A tick that comes while
  // the bus is busy is remembered, one at most, and read as soon as the bus is free. Timer1
  // runs only while the bus work runs at once on the window's thread; the bus thread keeps the
  // ticks itself.
  void Timer1Timer();

  const RecorderState& State() const { return state_; }
  // What the plot shows, column by column.
  const SweepRecord& Record() const { return sweeps_->Record(); }

  // A signal closes the window: nobody may be there to answer, so no dialog or box opens
  // from here on (SweepSaving::ClosingBySignal).
  void ClosingBySignal() { sweeps_->ClosingBySignal(); }
  // Whether closing saw every save written or failed within its bound; true until closed.
  bool SavesEnded() const { return saves_ended_; }
  // From any thread: makes what the running sweep's CSV holds durable.
  void SyncJournal() { sweeps_->SyncJournal(); }

 signals:
  // Everything asked of the bus is answered, the reads the bus thread made at its ticks too,
  // and the answers are shown; the bus thread waiting for its next tick does not count.
  void BusIdle();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void SearchAnswered(const CheckAnswer& answer);
  void StartUpReset();
  QRadioButton* Button(int port) const;
  void PortPicked(int port);
  void CheckPort(int port);
  void AskCheck(uint8_t choice, std::function<void(const CheckAnswer&)> answered);
  void PortChecked(const CheckAnswer& answer);
  void TestPort(int port);
  void AskRead(int64_t tick_us);
  ReadRequest AskedNow() const;
  ReadSeams Seams() const;
  // The tick's read; its answer carries the measured reads of the column's time from `range`,
  // which starts afresh for the next column.
  TickWork ReadAtTick(std::shared_ptr<ColumnRange> range);
  // The reads between the ticks go into `range`.
  std::function<void()> ReadBetween(std::shared_ptr<ColumnRange> range);
  void Mnu_EnvelopeClick(bool checked);
  // The tick's sample, drawn into the column of the tick's time; the columns its time skipped
  // hold the sample before.
  void Timer1Sampled(const ReadAnswer& answer);
  void AskBus(std::function<void()> work, std::function<void()> answered);
  void BusWentIdle();
  BusClocks Clocks() const;
  int SelectedTimeWindow() const;
  void UpdateAddressToolTip();
  QString PlotState(const QDateTime& now) const;
  void UpdateTimeToolTips(const QDateTime& now);
  void Describe();
  void StartTimer1();
  void StartUpChecksOver();
  void TicksFromNow();
  void FitOuterFrame();

  std::unique_ptr<Ui::TForm1> ui_;
  WindowServices services_;
  std::unique_ptr<PortStatus> port_status_;
  PortMenu* port_menu_;
  QTimer* Timer1;
  // Says the plot's and the times' descriptions anew every few seconds, never at every tick.
  QTimer* describe_timer_;
  bool outer_frame_fitted_ = false;
  bool saves_ended_ = true;
  // Reads between the ticks, as chosen; a sweep takes the choice at its start.
  bool envelope_ = true;
  RecorderState state_;
  // The address box's text at the last Reset; nothing before the first.
  std::optional<std::string> address_text_;
  // The sweep's start and expected end at the last Reset; nothing before the first.
  std::optional<QDateTime> sweep_start_;
  std::optional<QDateTime> sweep_end_;
  std::unique_ptr<SweepSaving> sweeps_;

  int bus_jobs_ = 0;  // asked for and not answered yet
  bool tick_pending_ = false;
  uint64_t generation_ = 0;  // Resets so far: a sample asked for before the last is not drawn
  // Start-up: the search, the found port's second test, then Reset, unless the user has
  // picked a port or pressed Reset meanwhile.
  bool searching_ = false;
  bool picked_during_search_ = false;
  bool startup_check_ = false;
  bool startup_reset_due_ = true;
  // No tick is read until the search has answered and the checks asked meanwhile or for the
  // found port have too.
  bool start_up_checks_ = true;
  int checks_owed_ = 0;
  // The check asked for last, and whether the bus thread has begun it.
  struct AskedCheck {
    uint8_t choice = 0;
    std::shared_ptr<std::atomic<bool>> begun;
  };
  std::optional<AskedCheck> last_check_;
};
