#include "SweepSaving.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>
#include <cstdio>
#include <utility>

#include "PlotImage.h"
#include "PlotMenu.h"
#include "SweepCsv.h"

namespace {

// velkor-2026-12-16-100000: the sweep's local start time.
QString SweepName(const QDateTime& start) {
  return "velkor-" + start.toString("yyyy-MM-dd-HHmmss");
}

// How long closing waits for the files still being written: counted from the close, as the
// bus's wait is, not after it. A disk that hangs, such as a stale network mount, would
// otherwise keep the program from ending.

const char kRecordingIntoIt[] = "Dieser Sweep wird gerade in diese Datei aufgezeichnet.";

// Two paths name the same file, the folder's links followed.
bool SameFile(const QString& a, const QString& b) {
  const auto resolved = [](const QString& path) {
    const QFileInfo file(path);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? file.absolutePath() : folder) + "/" + file.fileName();
  };
  return resolved(a) == resolved(b);
}

// A name typed with either extension stands for the pair.
QString StemOf(const QString& path) {
  for (const char* extension : {".png", ".csv"}) {
    if (path.endsWith(extension, Qt::CaseInsensitive)) return path.chopped(4);
  }
  return path;
}

// Each file named once: the ones there, then the other one of the pair if it is not.
QString ReplaceQuestion(const QString& stem, const QStringList& existing) {
  if (existing.size() == 2) return existing.join(" und ") + " gibt es schon.\nBeide ersetzen?";
  const QString other =
      QFileInfo(stem + (existing.first().endsWith(".png") ? ".csv" : ".png")).fileName();
  return QString("%1 gibt es schon.\nErsetzen und %2 dazu speichern?").arg(existing.first(), other);
}

}  // namespace

SweepSaving::SweepSaving(QWidget* window, PlotImage* plot, const WindowServices& services)
    : window_(window),
      plot_(plot),
      services_(services),
      menu_(new PlotMenu(window, plot)),
      last_folder_(QDir::homePath()) {
  connect(menu_->Mnu_Save, &QAction::triggered, this, &SweepSaving::Mnu_SaveClick);
  connect(menu_->Mnu_SaveEvery, &QAction::triggered, this, &SweepSaving::Mnu_SaveEveryClick);
}

void SweepSaving::SweepStarted(const QDateTime& start, int64_t start_us, Sample4 before,
                               ReadStatus before_status, uint8_t before_address) {
  record_.Start(start, start_us, before, before_status, before_address);
  ++sweeps_;
  start_up_ = false;
}

void SweepSaving::StartUpStarted(const QDateTime& start, int64_t start_us) {
  record_.Start(start, start_us, 0, ReadStatus::kMeasured, 0);
  ++sweeps_;
  start_up_ = true;
}

void SweepSaving::SampleDrawn(int column, const QDateTime& read_start, int64_t read_start_us,
                              Sample4 values, ReadStatus status, uint8_t address,
                              const ColumnRange& range) {
  record_.Append(column, read_start, read_start_us, values, status, address, range);
  if (column < 0 || every_folder_.isEmpty() || start_up_) return;
  if (!Journaling()) {
    StartJournal();
    return;
  }
  saver_.AppendToJournal(SweepCsvLine(record_.Samples().back()),
                         [this](const SaveOutcome& outcome) { Failed(outcome, true); });
}

void SweepSaving::SweepEnded() {
  EndJournal();
  if (save_in_dialog_ && save_in_dialog_->sweep == sweeps_) {
    save_in_dialog_->ended = SweepCopy{plot_->Canvas().Bitmap(), record_.Samples()};
  }
}

// With the sweep's first drawn sample, or when saving every sweep is turned on in the middle
// of one: the samples so far go in at once.
void SweepSaving::StartJournal() {
  if (Journaling() || start_up_ || every_folder_.isEmpty() || record_.Samples().empty()) return;
  const uint64_t journal = ++journals_;
  journal_stem_ = QDir(every_folder_).filePath(SweepName(record_.StartTime()));
  saver_.StartJournal(journal_stem_, SweepCsv(record_.Samples()),
                      [this, journal](const SaveOutcome& outcome) {
                        if (!outcome.error.isEmpty()) {
                          Failed(outcome, true);
                        } else if (Journaling() && journal == journals_) {
                          journal_stem_ = outcome.stem;  // perhaps with a suffix
                        }
                      });
}

// The CSV is closed first, then the picture goes beside it: a PNG means a whole CSV.
void SweepSaving::EndJournal() {
  if (!Journaling()) return;
  journal_stem_.clear();
  saver_.EndJournal(plot_->Canvas().Bitmap(), [this](const SaveOutcome& outcome) {
    if (!outcome.error.isEmpty()) Failed(outcome, true);
  });
}

bool SweepSaving::WindowClosing(std::chrono::steady_clock::time_point closed_at) {
  SweepEnded();
  every_folder_.clear();
  if (saver_.WaitForAll(closed_at + kSavesEndWithin)) return true;
  std::fprintf(stderr,
               "velkor: a sweep's files were still being written %lld s after closing; ending "
               "without them, the running sweep's CSV as far as it was written\n",
               static_cast<long long>(kSavesEndWithin.count()));
  return false;
}

// The sweep of the open dialogs: as it ended, or as it stands now while it runs.
SweepSaving::SweepCopy SweepSaving::ToSave() const {
  if (save_in_dialog_->ended) return *save_in_dialog_->ended;
  return SweepCopy{plot_->Canvas().Bitmap(), record_.Samples()};
}

void SweepSaving::Mnu_SaveClick() {
  // Ticks go on while the dialogs are open, and the wrap or a Reset may end this sweep.
  save_in_dialog_ = SaveInDialog{.sweep = sweeps_, .ended = std::nullopt};
  const auto dialogs_closed = qScopeGuard([this] { save_in_dialog_.reset(); });
  QString suggested = QDir(last_folder_).filePath(SweepName(record_.StartTime()));
  // Into the folder of every sweep, a name of its own: the journal's is taken by the running
  // sweep, and its picture is written under it at the sweep's end.
  if (!every_folder_.isEmpty()) {
    suggested = QDir(every_folder_)
                    .filePath(SweepName(record_.StartTime()) + "-bis-" +
                              services_.now().toString("HHmmss"));
  }
  for (;;) {
    const QString chosen = services_.save_file_name(window_, suggested);
    if (chosen.isEmpty() || closing_by_signal_) return;
    const QString stem = StemOf(chosen);
    last_folder_ = QFileInfo(stem).absolutePath();
    if (Journaling() && SameFile(stem, journal_stem_)) {
      services_.show_message(window_, kRecordingIntoIt, QString());
      return;
    }
    QStringList existing;
    for (const char* extension : {".png", ".csv"}) {
      if (QFileInfo::exists(stem + extension)) existing << QFileInfo(stem + extension).fileName();
    }
    if (!existing.isEmpty()) {
      const bool replace = services_.confirm_replace(window_, ReplaceQuestion(stem, existing));
      if (closing_by_signal_) return;
      if (!replace) {
        suggested = chosen;
        continue;
      }
    }
    SweepCopy sweep = ToSave();
    saver_.Save(sweep.plot, std::move(sweep.samples), stem,
                existing.isEmpty() ? Collision::kFail : Collision::kReplace,
                [this](const SaveOutcome& outcome) {
                  if (!outcome.error.isEmpty()) Failed(outcome, false);
                });
    return;
  }
}

void SweepSaving::Mnu_SaveEveryClick() {
  if (!every_folder_.isEmpty()) {
    EndJournal();
    every_folder_.clear();
    every_failure_.clear();
  } else if (const QString folder = services_.choose_folder(window_, last_folder_);
             !folder.isEmpty() && !closing_by_signal_) {
    every_folder_ = folder;
    last_folder_ = folder;
    StartJournal();
  }
  menu_->ShowSaveEvery(every_folder_, every_failure_);
}

void SweepSaving::Failed(const SaveOutcome& outcome, bool every) {
  QString files;
  QString what;
  bool tried_again = false;  // nothing was kept, and the next sweep tries
  switch (outcome.file) {
    case SaveOutcome::File::kPair:
      files = outcome.stem + ".png und .csv";
      what = "Der Sweep wurde nicht gespeichert";
      break;
    case SaveOutcome::File::kCsvStart:
      files = outcome.stem + ".csv";
      what = "Von diesem Sweep wurde nichts gespeichert";
      tried_again = true;
      break;
    case SaveOutcome::File::kCsv:
      files = outcome.stem + ".csv";
      what = "Der laufende Sweep wird ab hier nicht gespeichert";
      break;
    case SaveOutcome::File::kPng:
      files = outcome.stem + ".png";
      what = "Das Bild des Sweeps wurde nicht gespeichert";
      break;
  }
  std::fprintf(stderr, "velkor: %s (%s): %s%s\n", qPrintable(what), qPrintable(files),
               qPrintable(outcome.error),
               tried_again ? "; beim nächsten Sweep wird es erneut versucht" : "");
  if (closing_by_signal_) return;
  QString text = QString("%1:\n%2\n\n%3.").arg(what, files, outcome.error);
  if (tried_again) text += "\n\nBeim nächsten Sweep wird es erneut versucht.";
  if (!every) {
    services_.show_message(window_, text, QString());
    return;
  }
  // Saving every sweep may have been stopped since this one was handed in.
  if (!every_folder_.isEmpty()) {
    every_failure_ = outcome.error;
    menu_->ShowSaveEvery(every_folder_, every_failure_);
  }
  if (every_failure_shown_) return;
  every_failure_shown_ = true;
  services_.show_message(window_,
                         text +
                             "\n\nWeitere Fehler beim Speichern jedes Sweeps stehen "
                             "nur noch auf der Standardfehlerausgabe und im Menü "
                             "des Plots.",
                         QString());
}
