// velkor's settings files in $XDG_CONFIG_HOME/velkor (ports.conf and any other): lines of
// settings and '#' comment lines, read with care and written in place, atomically, and only
// where the file is velkor's. A file with lines of which none is a comment or a setting velkor
// reads is someone else's (a link gone astray, say) and is left as it is; a file of comments
// alone is velkor's. A link is followed, as dotfile managers need, and its target written.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ReportKinds.h"

namespace hardware {

// $XDG_CONFIG_HOME/velkor/<name>, or ~/.config/velkor/<name> when XDG_CONFIG_HOME is unset,
// empty or not absolute; empty when there is no home folder either.
std::string SettingsFilePath(std::string_view name);

struct SettingsFileText {
  std::string text;
  int error = 0;        // errno of a file that cannot be read
  bool regular = true;  // false: something else is at the path
};

// Looked at before it is opened, so that a device or a FIFO at the path is never opened.
SettingsFileText ReadSettingsFile(const std::string& path);

// Whether a line says something: `line` is a line of the file without its line break.
using IsSetting = std::function<bool(std::string_view line)>;

// '#' after blanks; a trailing CR is no part of a line.
bool IsCommentLine(std::string_view line);
bool IsBlankLine(std::string_view line);

// The lines of `text`, with their line breaks removed.
std::vector<std::string_view> SplitLines(std::string_view text);
// `text` without the blanks and tabs around it.
std::string_view Trimmed(std::string_view text);

// `text` with `setting` in place of its first line that `is_it` takes, such lines after it
// dropped, or `setting` at the end when there is none; every line ends in a line break.
std::string WithSettingLine(std::string_view text, const std::string& setting,
                            const IsSetting& is_it);

// Whether a file holding `text` is velkor's to write: it holds blank lines at most, or one of
// its lines is a comment or a setting.
bool IsOwnSettingsText(std::string_view text, const IsSetting& is_setting);

// Puts `change(text)`, `text` being what the file holds now (empty when there is none), in
// place of the file at `path`, or of what a link there leads to, with its mode kept: written
// beside it, synced and renamed over it, so that a reader sees the old file or the new one,
// never a part. The folder is made when missing, and the temporary files a run that is over
// left in it are removed. Returns nothing, or why the file was not written.
std::optional<report::KeepProblem> WriteSettingsFile(
    const std::string& path, const std::function<std::string(std::string_view text)>& change,
    const IsSetting& is_setting);

}  // namespace hardware
