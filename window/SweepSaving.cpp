#include "SweepSaving.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

#include "PlotImage.h"
#include "PlotMenu.h"

namespace {

// velkor-2026-12-16-100000: the sweep's local start time.
QString SweepName(const QDateTime& start) {
  return "velkor-" + start.toString("yyyy-MM-dd-HHmmss");
}

// A name typed with either extension stands for the pair.
QString StemOf(const QString& path) {
  for (const char* extension : {".png", ".csv"}) {
    if (path.endsWith(extension, Qt::CaseInsensitive)) return path.chopped(4);
  }
  return path;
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

void SweepSaving::SweepStarted(const QDateTime& start) {
  record_.Start(start);
}

void SweepSaving::SampleDrawn(int column, const QDateTime& read_start, Sample4 values) {
  record_.Append(column, read_start, values);
}

void SweepSaving::SweepEnded() {
  if (every_folder_.isEmpty() || record_.Samples().empty()) return;
  saver_.Save(plot_->Canvas().Bitmap(), record_.Samples(),
              QDir(every_folder_).filePath(SweepName(record_.StartTime())),
              Collision::kNextFreeName, [this](const SaveOutcome& outcome) {
                if (!outcome.error.isEmpty()) Failed(outcome, true);
              });
}

void SweepSaving::WindowClosing() {
  SweepEnded();
  every_folder_.clear();
  saver_.WaitForAll();
}

void SweepSaving::Mnu_SaveClick() {
  QString suggested = QDir(last_folder_).filePath(SweepName(record_.StartTime()));
  for (;;) {
    const QString chosen = services_.save_file_name(window_, suggested);
    if (chosen.isEmpty()) return;
    const QString stem = StemOf(chosen);
    last_folder_ = QFileInfo(stem).absolutePath();
    QStringList existing;
    for (const char* extension : {".png", ".csv"}) {
      if (QFileInfo::exists(stem + extension)) existing << QFileInfo(stem + extension).fileName();
    }
    const QString name = QFileInfo(stem).fileName();
    if (!existing.isEmpty() &&
        !services_.confirm_replace(window_,
                                   QString("%1 gibt es schon.\n%2.png und %2.csv ersetzen?")
                                       .arg(existing.join(" und "), name))) {
      suggested = chosen;
      continue;
    }
    // The sweep as it stands now: ticks went on while the dialogs were open.
    saver_.Save(plot_->Canvas().Bitmap(), record_.Samples(), stem,
                existing.isEmpty() ? Collision::kFail : Collision::kReplace,
                [this](const SaveOutcome& outcome) {
                  if (!outcome.error.isEmpty()) Failed(outcome, false);
                });
    return;
  }
}

void SweepSaving::Mnu_SaveEveryClick() {
  if (!every_folder_.isEmpty()) {
    every_folder_.clear();
    every_failure_.clear();
  } else if (const QString folder = services_.choose_folder(window_, last_folder_);
             !folder.isEmpty()) {
    every_folder_ = folder;
    last_folder_ = folder;
  }
  menu_->ShowSaveEvery(every_folder_, every_failure_);
}

void SweepSaving::Failed(const SaveOutcome& outcome, bool every) {
  std::fprintf(stderr, "velkor: Sweep nicht gespeichert (%s.png und .csv): %s\n",
               qPrintable(outcome.stem), qPrintable(outcome.error));
  const QString text = QString("Der Sweep wurde nicht gespeichert:\n%1.png und .csv\n\n%2.")
                           .arg(outcome.stem, outcome.error);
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
