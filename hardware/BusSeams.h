// What the bus thread's jobs need of the port library besides the seven calls.
#pragma once

namespace hardware {

// The end of the ports, as the bus thread's last job: the port opened last is closed, and
// every FTDI chip still claimed is handed back to the kernel's driver, its lines idle first.
void ClosePorts();

}  // namespace hardware
