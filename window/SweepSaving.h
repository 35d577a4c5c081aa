// Keeping what the plot recorded: the sweep shown, saved when the user asks (Ctrl+S or
// "Speichern…"), and, once the user picks a folder, every sweep, for this run only, its CSV
// written as it is drawn and its picture at its end. A save writes <name>.png, the plot's
// bitmap, and <name>.csv, its samples, off the window's thread; a failure is shown in a
// message box after the tick that caused it.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "SweepRecord.h"
#include "SweepSaver.h"
#include "WindowServices.h"

class PlotImage;
class PlotMenu;

// How long the program waits at its end for the saves, counted from the close.
inline constexpr std::chrono::seconds kSavesEndWithin(5);

class SweepSaving : public QObject {
  Q_OBJECT

 public:
  // `services` must outlive this.
  SweepSaving(QWidget* window, PlotImage* plot, const WindowServices& services);

  // The window's hooks: a sweep starts at Reset, each drawn sample is kept, and a sweep ends
  // before Reset clears the plot (at the wrap, at Reset, when the window closes). A sweep that
  // ends while its save's dialogs are open is kept as it ended, for that save.
  void SweepStarted(const QDateTime& start, int64_t start_us, Sample4 before,
                    ReadStatus before_status, uint8_t before_address);
  // Before the start-up's Reset the window's reads are at address 0, before the address box is
  // read: kept and shown as a sweep's, saved on request, but never recorded as every sweep is.
  void StartUpStarted(const QDateTime& start, int64_t start_us);
  void SampleDrawn(int column, const QDateTime& read_start, int64_t read_start_us, Sample4 values,
                   ReadStatus status, uint8_t address, const ColumnRange& range);
  // The running sweep passed the columns before `column` without a read.
  void Passed(int column) { record_.Passed(column); }
  void SweepEnded();
  // The sweep ends, and the window waits until everything is written, at most until 5 s after
  // `closed_at`: false, said in one line on stderr, when a save is still being written then.
  bool WindowClosing(std::chrono::steady_clock::time_point closed_at);
  // A signal closes the window, and nobody may be there to answer: from here on a dialog that
  // returns ends its save, and a save that fails says so on stderr only.
  void ClosingBySignal() { closing_by_signal_ = true; }
  // From any thread: makes what the running sweep's CSV holds durable.
  void SyncJournal() { saver_.SyncJournal(); }

  const SweepRecord& Record() const { return record_; }
  PlotMenu* Menu() const { return menu_; }

  // The plot menu's two items. A save saves the sweep that runs when its dialog opens: as it
  // stands at the last answer, or, if it has ended meanwhile, as it ended.
  void Mnu_SaveClick();
  void Mnu_SaveEveryClick();

 private:
  // What a save on request writes of a sweep.
  struct SweepCopy {
    QImage plot;
    std::vector<SweepSample> samples;
  };
  // The sweep a save's dialogs are open for: its number and, once it has ended, its copy.
  struct SaveInDialog {
    uint64_t sweep = 0;
    std::optional<SweepCopy> ended;
  };

  bool Journaling() const { return !journal_stem_.isEmpty(); }
  SweepCopy ToSave() const;
  void StartJournal();
  void EndJournal();
  void Failed(const SaveOutcome& outcome, bool every);

  QWidget* window_;
  PlotImage* plot_;
  const WindowServices& services_;
  PlotMenu* menu_;
  SweepRecord record_;
  SweepSaver saver_;
  QString last_folder_;               // of the last save or folder chosen in this run
  QString every_folder_;              // where each sweep goes; empty: nowhere
  QString every_failure_;             // why the last save of every sweep failed
  bool every_failure_shown_ = false;  // once a run in a box, then only on stderr
  bool closing_by_signal_ = false;
  // The running sweep's journal: its stem, empty when there is none, and the journals so far.
  QString journal_stem_;
  uint64_t journals_ = 0;
  uint64_t sweeps_ = 0;    // started so far: the running sweep's number
  bool start_up_ = false;  // the running sweep is the stretch before the start-up's Reset
  std::optional<SaveInDialog> save_in_dialog_;
};
