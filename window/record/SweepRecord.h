// What the sweep on the plot has read so far: its start and each drawn sample with its column
// and time, about 500 of them, kept until the next sweep starts; and for each column of the
// plot, which of them it shows, drawn there or held from before.
#pragma once

#include <QDateTime>
#include <array>
#include <optional>
#include <vector>

#include "SweepSample.h"

// What a column of the plot shows.
struct ColumnSample {
  // The sample drawn in the column, or for a held column the one it holds; a column held from
  // before the sweep's first drawn sample holds the sample of column -1.
  SweepSample sample;
  bool held = false;
};

class SweepRecord {
 public:
  // A new sweep that started at `start`, `start_us` on the sweep clock: no samples yet. Until
  // its first sample a held column shows `before`, the last sample before the Reset, read at
  // `before_address`.
  void Start(const QDateTime& start, int64_t start_us, Sample4 before, ReadStatus before_status,
             uint8_t before_address);
  // A sample drawn at `column`, whose read of the converter at `address` began at `read_start`,
  // `read_start_us` on the sweep clock; the columns since the last one were held. Column -1 lies
  // outside the plot and is not kept among the samples; it is what columns before the first
  // drawn sample hold.
  void Append(int column, const QDateTime& read_start, int64_t read_start_us, Sample4 values,
              ReadStatus status, uint8_t address, const ColumnRange& range = {});
  // The sweep passed the columns before `column` without a read: they stay without a sample,
  // neither drawn nor held.
  void Passed(int column);

  const QDateTime& StartTime() const { return start_; }
  const std::vector<SweepSample>& Samples() const { return samples_; }
  // What column 0 to 500 shows; nothing for a column not drawn yet in this sweep.
  std::optional<ColumnSample> AtColumn(int column) const;

 private:
  static constexpr int kColumns = 501;
  static constexpr int kNotDrawn = -2;
  static constexpr int kBeforeFirst = -1;

  QDateTime start_;
  int64_t start_us_ = 0;
  std::vector<SweepSample> samples_;
  SweepSample before_first_{};
  // Per column: the index of its sample in samples_, kBeforeFirst or kNotDrawn.
  std::array<int, kColumns> shown_{};
  int next_column_ = 0;
};
