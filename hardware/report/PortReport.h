// The lines on stderr that say what is wrong with a port and what to do, in English. Each
// report is also kept for the window (PortLog.h), as its kind.
#pragma once

#include <string>
#include <string_view>

#include "ReportKinds.h"

namespace hardware {

// "COM<port> (<path>): <what>" as one line, `what` in English.
void Report(int port, const std::string& path, report::Kind kind);

// A line about no one port, such as the port map file's.
void ReportGeneral(report::Kind kind);

// "COM<port> (<path>): <what>", in whichever language `what` is; control characters in the
// path are shown escaped, so that a device name cannot start a line of its own.
std::string PortLineText(int port, const std::string& path, const std::string& what);

// A control character or DEL: a line shows it escaped, and no device path that holds one is
// mapped to a port.
bool IsControlCharacter(unsigned char c);
bool HasControlCharacters(std::string_view text);

}  // namespace hardware
