/*
 * Counts line calls that reached no device in the live host state's atomic counter.
 */
#include "LineCalls.h"

#include "HostState.h"

namespace hardware {

void NoteUnreachedLineCall() {
  ++Host().unreached_line_calls;
}

uint64_t UnreachedLineCalls() {
  return Host().unreached_line_calls;
}

}  // namespace hardware
