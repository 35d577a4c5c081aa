#include "LineCalls.h"

#include <atomic>

namespace hardware {

namespace {

std::atomic<uint64_t> unreached = 0;

}  // namespace

void NoteUnreachedLineCall() {
  ++unreached;
}

uint64_t UnreachedLineCalls() {
  return unreached;
}

}  // namespace hardware
