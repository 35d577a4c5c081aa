// The port library's reports in the window's German, from their kinds: what the tooltip, the
// top of a port's menu and the message after a failed search say about a port. Each says what
// to do where its user is: the tooltip points to the right-click, the menu to its items below,
// and the message's lines leave it to the message's own last line.
#pragma once

#include <QString>
#include <string>

namespace hardware {
struct PortReport;
}

enum class Where { kToolTip, kMenu, kMessage };

// What the report says about COM<port>, without the port and its device; a line about no one
// port whole. `chip`, an FTDI chip listed in the port's menu ("ftdi:A10K7Q3D"), is named where
// the text says which device to name instead.
QString GermanText(const hardware::PortReport& report, int port, Where where,
                   const QString& chip = {});

// "COM<port> (<device>): <what>", the device as stderr shows it; for port 0 `what` alone.
QString GermanLine(int port, const std::string& device, const QString& what);
