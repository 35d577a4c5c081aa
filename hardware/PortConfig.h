// The port map file: which device the user chose for each port name, kept as lines
// "COM<n>=<path or sim>" in $XDG_CONFIG_HOME/velkor/ports.conf. It is read at every open and
// written only when the user chooses, atomically, keeping its other lines and comments.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ReportKinds.h"

namespace hardware {

// velkor's settings files, this one and velkor.conf, share their folder and their rules.
// $XDG_CONFIG_HOME/velkor/<name>, or ~/.config/velkor/<name> when XDG_CONFIG_HOME is unset,
// empty or not absolute; empty when there is no home folder either.
std::string ConfigFilePath(std::string_view name);
std::string PortConfigPath();

// The lines of `text`, with their line breaks removed.
std::vector<std::string_view> SplitLines(std::string_view text);

// One line of a settings file: a blank line or a '#' comment is ignored; else its key and
// value around the first '=', without the blanks around them or a trailing CR; no key for a
// line without '='.
struct SettingLine {
  bool ignored = false;
  std::optional<std::string_view> key;
  std::string_view value;
};
SettingLine ParseSettingLine(std::string_view line);

struct FileText {
  std::string text;
  int error = 0;        // errno of a file that cannot be read
  bool regular = true;  // false: something else is at the path
};
// A settings file's text; a path that is not a regular file is never opened.
FileText ReadRegularFile(const std::string& path);

// Replaces the file at `path` (or a link's target) by `edit` of its text, atomically, beside
// it; a missing file is made, with its folder. Returns nothing, or why it was not written.
std::optional<report::KeepProblem> WriteConfigFile(
    const std::string& path, const std::function<std::string(std::string_view text)>& edit);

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

// Writes COM<port>=<value> into the file. Returns nothing, or why it was not written.
std::optional<report::KeepProblem> WritePortLine(int port, const std::string& value);

// A new run: the next problem with the file is reported again.
void ForgetPortConfigReport();

}  // namespace hardware
