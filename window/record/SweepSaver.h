// Writes a sweep's picture and data, <stem>.png and <stem>.csv, on a thread of its own, one
// pair after another, so that a slow disk never holds up a tick. Each save reports back on
// the thread that asked, from the event loop.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <vector>

#include "FilePair.h"
#include "SweepSample.h"

struct SaveOutcome {
  QString stem;   // the stem the pair got
  QString error;  // why it failed, in German; empty when both files are in place
};

class SweepSaver : public QObject {
  Q_OBJECT

 public:
  using Done = std::function<void(const SaveOutcome&)>;

  SweepSaver();
  ~SweepSaver() override;

  void Save(const QImage& plot, std::vector<SweepSample> samples, const QString& stem,
            Collision collision, Done done);
  // Blocks until every pair handed in is written or has failed, and its Done has run.
  void WaitForAll();

 private:
  QThreadPool writer_;
};
