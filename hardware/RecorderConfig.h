// The recorder's own settings file, $XDG_CONFIG_HOME/velkor/velkor.conf, beside the port map
// and by its rules: read once at the start, written only when the user changes a setting,
// atomically, keeping its other lines and comments. It holds one setting: whether each column
// also reads between the ticks, "envelope=on" (the default) or "envelope=off".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ReportKinds.h"

namespace hardware {

std::string RecorderConfigPath();

struct RecorderConfigText {
  bool envelope = true;
  std::vector<int> bad_lines;  // numbered from 1
};

// As the port map's: blanks, a trailing CR and comments are ignored, the last line wins.
RecorderConfigText ParseRecorderConfig(std::string_view text);

// `text` with "envelope=on" or "envelope=off" in place of its first envelope line, its later
// ones dropped, or appended when it has none.
std::string WithEnvelopeLine(std::string_view text, bool on);

// The setting in the file; the default when there is none. A file that cannot be read, or a
// line velkor does not know, gets one line on stderr.
bool ReadEnvelopeSetting();

// Keeps the setting in the file. Returns nothing, or why it was not kept.
std::optional<report::KeepProblem> KeepEnvelopeSetting(bool on);

}  // namespace hardware
