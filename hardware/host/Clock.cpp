/*
 * Stores a test's clock in the host state; CurrentClock otherwise returns the monotonic one.
 */
#include "Clock.h"

#include "HostState.h"

namespace hardware {

void SetClock(Clock* clock) {
  Host().clock_override = clock;
}

Clock& CurrentClock() {
  HostState& host = Host();
  return host.clock_override != nullptr ? *host.clock_override : host.monotonic;
}

}  // namespace hardware
