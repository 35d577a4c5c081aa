// What the sweep on the plot has read so far: its start and each drawn sample with its column
// and time, about 500 of them, kept until the next sweep starts.
#pragma once

#include <QDateTime>
#include <vector>

#include "SweepSample.h"

class SweepRecord {
 public:
  // A new sweep: no samples yet.
  void Start(const QDateTime& start);
  // A sample drawn at `column`, whose read began at `read_start`. Column -1 lies outside the
  // plot and is not kept.
  void Append(int column, const QDateTime& read_start, Sample4 values, ReadStatus status);

  const QDateTime& StartTime() const { return start_; }
  const std::vector<SweepSample>& Samples() const { return samples_; }

 private:
  QDateTime start_;
  std::vector<SweepSample> samples_;
};
