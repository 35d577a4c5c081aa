// What the bus thread's jobs need of the port library besides the seven calls.
#pragma once

#include <functional>

namespace hardware {

// Runs one converter read, `read`, on the port opened last: a serial or simulated port calls it
// as it is, one library call a primitive; an FTDI chip runs its primitives as one batch.
void RunRead(const std::function<void()>& read);

}  // namespace hardware
