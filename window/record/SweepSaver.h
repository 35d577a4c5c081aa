// Writes a sweep's picture and data, <stem>.png and <stem>.csv, on a thread of its own, one
// job after another, so that a slow disk never holds up a tick: a pair at once, or the running
// sweep's journal, its lines as they come and its picture at its end. Each job reports back on
// the thread that asked, from the event loop.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FilePair.h"
#include "SweepJournal.h"
#include "SweepSample.h"

struct SaveOutcome {
  QString stem;   // the stem the pair or the journal got
  QString error;  // why it failed, in German; empty when the files are in place
  // Which file failed: both of a pair; the journal's CSV at its start, so that nothing of the
  // sweep is kept, or later; or its picture.
  enum class File { kPair, kCsvStart, kCsv, kPng } file = File::kPair;
};

class SweepSaver : public QObject {
  Q_OBJECT

 public:
  using Done = std::function<void(const SaveOutcome&)>;

  SweepSaver();
  ~SweepSaver() override;

  void Save(const QImage& plot, std::vector<SweepSample> samples, const QString& stem,
            Collision collision, Done done);

  // The running sweep's journal: started with the text so far under `stem` or the next free
  // name (`done` says which, or why not), then a whole line per sample, then its end with the
  // picture. `done` runs once a job has failed, and for the start and the end; a journal that
  // failed takes no more lines, gets no picture, and its failure is not reported again.
  void StartJournal(const QString& stem, std::string text, Done done);
  void AppendToJournal(std::string line, Done failed);
  void EndJournal(const QImage& plot, Done done);

  // Blocks until every job handed in is done or has failed, and its Done has run, or until
  // `deadline`: false when a job is still being written then.
  bool WaitForAll(std::chrono::steady_clock::time_point deadline);

  // From any thread, also while the writer is in the middle of a line: makes what the running
  // journal holds durable.
  void SyncJournal();

 private:
  void Report(Done done, SaveOutcome outcome);

  QThreadPool writer_;
  // The writer's thread's own.
  std::unique_ptr<SweepJournal> journal_;
  bool journal_failure_reported_ = false;
  // The running journal's file, for SyncJournal on another thread; -1 when there is none.
  std::atomic<int> journal_fd_ = -1;
};
