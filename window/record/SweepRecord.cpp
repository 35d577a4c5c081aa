#include "SweepRecord.h"

void SweepRecord::Start(const QDateTime& start, Sample4 before, ReadStatus before_status) {
  start_ = start;
  samples_.clear();
  samples_.reserve(kColumns);
  before_first_ =
      SweepSample{-1, start.toMSecsSinceEpoch(), start.offsetFromUtc(), before, before_status};
  shown_.fill(kNotDrawn);
  next_column_ = 0;
}

void SweepRecord::Append(int column, const QDateTime& read_start, Sample4 values,
                         ReadStatus status) {
  const SweepSample sample{column, read_start.toMSecsSinceEpoch(), read_start.offsetFromUtc(),
                           values, status};
  if (column < 0) {
    before_first_ = sample;
    return;
  }
  const int held = samples_.empty() ? kBeforeFirst : static_cast<int>(samples_.size()) - 1;
  for (int skipped = next_column_; skipped < column && skipped < kColumns; ++skipped) {
    shown_[skipped] = held;
  }
  samples_.push_back(sample);
  if (column < kColumns) shown_[column] = static_cast<int>(samples_.size()) - 1;
  next_column_ = column + 1;
}

std::optional<ColumnSample> SweepRecord::AtColumn(int column) const {
  if (column < 0 || column >= kColumns || shown_[column] == kNotDrawn) return std::nullopt;
  const int index = shown_[column];
  const SweepSample& sample = index == kBeforeFirst ? before_first_ : samples_[index];
  return ColumnSample{sample, sample.column != column};
}
