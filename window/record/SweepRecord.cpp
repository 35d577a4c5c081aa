/*
 * Keeps the drawn samples in order and, for each plot column, an index into them. A column holds
 * its own sample, or for columns skipped since the previous sample, that previous sample
 * (before_first_ when there is none), or kNotDrawn. Start resets everything, Append fills, and
 * Passed moves where the next skip begins.
 */
#include "SweepRecord.h"

#include <algorithm>

void SweepRecord::Start(const QDateTime& start, int64_t start_us, Sample4 before,
                        ReadStatus before_status, uint8_t before_address) {
  start_ = start;
  start_us_ = start_us;
  samples_.clear();
  samples_.reserve(kColumns);
  before_first_ = SweepSample{.column = -1,
                              .read_start_ms = start.toMSecsSinceEpoch(),
                              .utc_offset_s = start.offsetFromUtc(),
                              .values = before,
                              .status = before_status,
                              .elapsed_us = 0,
                              .address = before_address,
                              .range = {}};
  shown_.fill(kNotDrawn);
  next_column_ = 0;
}

void SweepRecord::Append(int column, const QDateTime& read_start, int64_t read_start_us,
                         Sample4 values, ReadStatus status, uint8_t address,
                         const ColumnRange& range) {
  const SweepSample sample{.column = column,
                           .read_start_ms = read_start.toMSecsSinceEpoch(),
                           .utc_offset_s = read_start.offsetFromUtc(),
                           .values = values,
                           .status = status,
                           .elapsed_us = read_start_us - start_us_,
                           .address = address,
                           .range = range};
  if (column < 0) {
    before_first_ = sample;
    return;
  }
  // Example: samples at column 3 and then at column 7 make columns 0 to 2 hold the sample of
  // column -1, and columns 4 to 6 hold the sample of column 3.
  const int held = samples_.empty() ? kBeforeFirst : static_cast<int>(samples_.size()) - 1;
  for (int skipped = next_column_; skipped < column && skipped < kColumns; ++skipped) {
    shown_[skipped] = held;
  }
  samples_.push_back(sample);
  // A column at or past kColumns is still kept in samples_ but marks no column.
  if (column < kColumns) shown_[column] = static_cast<int>(samples_.size()) - 1;
  next_column_ = column + 1;
}

void SweepRecord::Passed(int column) {
  // It only raises next_column_, so the passed columns fall outside the next Append's hold loop
  // and stay kNotDrawn.
  next_column_ = std::max(next_column_, column);
}

std::optional<ColumnSample> SweepRecord::AtColumn(int column) const {
  if (column < 0 || column >= kColumns || shown_[column] == kNotDrawn) return std::nullopt;
  const int index = shown_[column];
  const SweepSample& sample = index == kBeforeFirst ? before_first_ : samples_[index];
  return ColumnSample{sample, sample.column != column};
}
