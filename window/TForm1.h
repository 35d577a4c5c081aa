// The recorder's one window: port buttons, address box, time-window list, Reset, the plot
// and the start and end times of the sweep, with the handlers that run them.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>

#include "SweepSaving.h"
#include "WindowServices.h"
#include "i2c_sio.h"

class PortMenu;
class PortStatus;
class QLabel;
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
  int64_t SweepStartUs = 0;   // sweep clock when Timer1 last started: column time counts from here
};

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Builds the window from its layout, starts Timer1 and runs FormCreate, all before the
  // window is first shown.
  explicit TForm1(WindowServices services = DesktopServices(), QWidget* parent = nullptr);
  ~TForm1() override;

  // Each runs when its port button becomes checked: tests that port once more.
  void RaB_Com1Click();
  void RaB_Com2Click();
  // Reset: starts a new sweep with the address and time window shown now.
  void Cmd_ResetClick();
  // One sample of the four channels, drawn into the column of its time; the columns its time
  // skipped hold the sample before.
  void Timer1Timer();

  const RecorderState& State() const { return state_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void PortChecked(int port, uint64_t since);
  void TestPort(int port);
  int SelectedTimeWindow() const;
  void StartTimer1();
  void FitOuterFrame();

  std::unique_ptr<Ui::TForm1> ui_;
  WindowServices services_;
  std::unique_ptr<PortStatus> port_status_;
  PortMenu* port_menu_;
  QTimer* Timer1;
  bool outer_frame_fitted_ = false;
  RecorderState state_;
  std::unique_ptr<SweepSaving> sweeps_;
};
