// The lines on stderr that say what is wrong with a port and what to do.
#pragma once

#include <string>

namespace hardware {

// "COM<port> (<path>): <what>" as one line; control characters in the path are shown
// escaped, so that a device name cannot start a line of its own.
void Report(int port, const std::string& path, const std::string& what);

// What to do instead: map the port name to the device the interface is on, or to sim.
std::string UseAnother(int port);

}  // namespace hardware
