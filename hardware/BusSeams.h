// What the bus thread's jobs need of the port library besides the seven calls.
#pragma once

#include <functional>

namespace hardware {

// Runs one converter read, `read`, on the port opened last: a serial or simulated port calls it
// as it is, one library call a primitive; an FTDI chip runs its primitives as one batch.
void RunRead(const std::function<void()>& read);

// The same, but only on a port that holds its device: false, and nothing run, with no port or
// one whose device is gone, so that the read tries no open.
bool RunReadHeld(const std::function<void()>& read);

// The end of the ports: the port opened last is closed, and every FTDI chip still claimed is
// handed back to the kernel's driver, its lines idle first; the lines then read low. The
// program's end runs it on the bus thread as the thread's last job, so that a chip is handed
// back there and not in a static destructor; tests run it between two tests.
void ClosePorts();

}  // namespace hardware
