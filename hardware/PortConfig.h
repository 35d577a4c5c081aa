// The port map file: which device the user chose for each port name, kept as lines
// "COM<n>=<path or sim>" in $XDG_CONFIG_HOME/velkor/ports.conf. It is read at every open and
// written only when the user chooses, atomically, keeping its other lines and comments, and
// only where it is velkor's (see SettingsFile.h).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ReportKinds.h"

namespace hardware {

// $XDG_CONFIG_HOME/velkor/ports.conf, or ~/.config/velkor/ports.conf when XDG_CONFIG_HOME is
// unset, empty or not absolute; empty when there is no home folder either.
std::string PortConfigPath();

struct PortConfigText {
  std::map<int, std::string> ports;  // mapped ports only: an empty value maps nothing
  std::vector<int> bad_lines;        // numbered from 1
};

// A line's trailing CR and the blanks around its key and its value are ignored, '#' starts a
// comment line, and where a port appears twice the last line wins.
PortConfigText ParsePortConfig(std::string_view text);

// `text` with "COM<port>=<value>" in place of the first line for that port, its later lines
// dropped, or appended when it has none.
std::string WithPortLine(std::string_view text, int port, std::string_view value);

// What the file maps now. A file that cannot be read, or lines that make no sense, get one
// line on stderr per run; the rest of the file still counts. A missing file maps nothing.
std::map<int, std::string> ReadPortConfig();

// Writes COM<port>=<value> into the file. Returns nothing, or why it was not written: a file
// none of whose lines is a comment or a COM<n> line is not velkor's.
std::optional<report::KeepProblem> WritePortLine(int port, const std::string& value);

}  // namespace hardware
