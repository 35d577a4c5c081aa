/*
 * Records the board's inputs after each write and answers reads from the entry current lag_us
 * earlier, dropping older entries.
 */
#include "LateLines.h"

namespace fake {

LateLines::LateLines(sim::Interface& board, VirtualClock& clock, int64_t lag_us, CallTimes times)
    : board_(board), clock_(clock), lag_us_(lag_us), times_(times) {
  // Seeds the history so ReportedAt always has an entry to return.
  Record();
}

void LateLines::SetDtr(bool high) {
  clock_.now_us += times_.write_us;
  board_.SetDtr(high);
  Record();
}

void LateLines::SetRts(bool high) {
  clock_.now_us += times_.write_us;
  board_.SetRts(high);
  Record();
}

int32_t LateLines::Cts() {
  const bool high = ReportedAt(clock_.now_us).cts;
  clock_.now_us += times_.read_us;
  return high ? 1 : 0;
}

int32_t LateLines::Dcd() {
  const bool high = ReportedAt(clock_.now_us).dcd;
  clock_.now_us += times_.read_us;
  return high ? 1 : 0;
}

void LateLines::Record() {
  history_.push_back({clock_.now_us, board_.Cts(), board_.Dcd()});
}

const LateLines::Inputs& LateLines::ReportedAt(int64_t us) {
  // With lag 1000 and entries at 0 and 500, a read at 1400 sees 400, so the entry from 0 answers.
  const int64_t seen = us - lag_us_;
  while (history_.size() > 1 && history_[1].since_us <= seen) history_.pop_front();
  return history_.front();
}

}  // namespace fake
