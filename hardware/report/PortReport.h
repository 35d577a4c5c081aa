// The lines on stderr that say what is wrong with a port and what to do. Each line is also
// kept for the window (PortLog.h).
#pragma once

#include <string>
#include <string_view>

namespace hardware {

// "COM<port> (<path>): <what>" as one line; control characters in the path are shown
// escaped, so that a device name cannot start a line of its own.
void Report(int port, const std::string& path, const std::string& what);

// A line about no one port, such as the port map file's.
void ReportGeneral(const std::string& line);

// The line Report prints, without its line break.
std::string PortLineText(int port, const std::string& path, const std::string& what);

// A control character or DEL: Report shows it escaped, and no device path that holds one is
// mapped to a port.
bool IsControlCharacter(unsigned char c);
bool HasControlCharacters(std::string_view text);

// What to do instead: choose the device the interface is on in the window, or map the port
// name to it, or to sim.
std::string UseAnother(int port);

}  // namespace hardware
