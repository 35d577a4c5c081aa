#include "Board.h"

namespace sim {

namespace {

// A device answers an edge at once with at most one change of its own; more rounds than
// this would mean devices that keep toggling each other, which no real bus does.
constexpr int kMaxRounds = 8;

}  // namespace

void Board::Attach(BusDevice& device) {
  devices_.push_back(&device);
  Settle();
}

void Board::SetRts(bool high) {
  rts_ = high;
  Settle();
}

void Board::SetDtr(bool high) {
  dtr_ = high;
  Settle();
}

WireLevels Board::Resolve() const {
  WireLevels levels{rts_, dtr_};
  for (const BusDevice* device : devices_) {
    levels.scl = levels.scl && !device->PullsSclLow();
    levels.sda = levels.sda && !device->PullsSdaLow();
  }
  return levels;
}

// A device may answer a change by pulling or releasing a wire, which is a change again.
void Board::Settle() {
  for (int round = 0; round < kMaxRounds; ++round) {
    const WireLevels now = Resolve();
    if (now == wires_) return;
    wires_ = now;
    for (BusDevice* device : devices_) device->WiresChanged(wires_);
  }
}

}  // namespace sim
