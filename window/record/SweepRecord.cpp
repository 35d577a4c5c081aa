#include "SweepRecord.h"

namespace {

constexpr std::size_t kColumnsPerSweep = 501;

}  // namespace

void SweepRecord::Start(const QDateTime& start) {
  start_ = start;
  samples_.clear();
  samples_.reserve(kColumnsPerSweep);
}

void SweepRecord::Append(int column, const QDateTime& read_start, Sample4 values,
                         ReadStatus status) {
  if (column < 0) return;
  samples_.push_back(SweepSample{column, read_start.toMSecsSinceEpoch(), read_start.offsetFromUtc(),
                                 values, status});
}
