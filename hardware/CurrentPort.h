// The port the seven calls act on, the one opened last, and how the program lets go of it.
#pragma once

namespace hardware {

// Closes the port opened last, and hands every FTDI chip still claimed back to the kernel's
// driver, its lines idle first; the lines then read low. The program's end runs it on the bus
// thread as the thread's last job, so that a port that must be handed back is.
void CloseCurrentPort();

}  // namespace hardware
