#include "RecorderConfig.h"

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "EnglishReport.h"
#include "SettingsFile.h"

namespace hardware {

namespace {

constexpr char kKey[] = "envelope";

// The key of a line with '=', without its blanks; nothing for any other line.
std::optional<std::string_view> KeyOf(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return Trimmed(line.substr(0, equals));
}

// "envelope=on" or "envelope=off", blanks around either side and a trailing CR allowed.
std::optional<bool> EnvelopeOf(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (KeyOf(line) != kKey) return std::nullopt;
  const std::string_view value = Trimmed(line.substr(line.find('=') + 1));
  if (value == "on") return true;
  if (value == "off") return false;
  return std::nullopt;
}

bool IsEnvelopeLine(std::string_view line) {
  return EnvelopeOf(line).has_value();
}

std::string Numbers(const std::vector<int>& lines) {
  std::string text;
  for (const int line : lines) text += (text.empty() ? "" : ", ") + std::to_string(line);
  return text;
}

}  // namespace

std::string RecorderConfigPath() {
  return SettingsFilePath("velkor.conf");
}

RecorderConfigText ParseRecorderConfig(std::string_view text) {
  RecorderConfigText parsed;
  int number = 0;
  for (const std::string_view line : SplitLines(text)) {
    ++number;
    if (IsBlankLine(line) || IsCommentLine(line)) continue;
    if (const std::optional<bool> envelope = EnvelopeOf(line)) {
      parsed.envelope = *envelope;
    } else {
      parsed.bad_lines.push_back(number);
    }
  }
  // A line velkor does not know may have meant the setting: the default, not a guess.
  if (!parsed.bad_lines.empty()) parsed.envelope = RecorderConfigText{}.envelope;
  return parsed;
}

std::string WithEnvelopeLine(std::string_view text, bool on) {
  return WithSettingLine(text, std::string(kKey) + (on ? "=on" : "=off"),
                         [](std::string_view line) { return KeyOf(line) == kKey; });
}

bool ReadEnvelopeSetting() {
  const std::string path = RecorderConfigPath();
  const bool fallback = RecorderConfigText{}.envelope;
  if (path.empty()) return fallback;
  const SettingsFileText file = ReadSettingsFile(path);
  if (file.error == ENOENT) return fallback;
  if (!file.regular) {
    std::fprintf(stderr, "velkor: %s is not a regular file; taking envelope=on\n", path.c_str());
    return fallback;
  }
  if (file.error != 0) {
    std::fprintf(stderr, "velkor: cannot read %s (%s); taking envelope=on\n", path.c_str(),
                 ErrorInEnglish(file.error).c_str());
    return fallback;
  }
  const RecorderConfigText parsed = ParseRecorderConfig(file.text);
  if (!parsed.bad_lines.empty()) {
    const bool one = parsed.bad_lines.size() == 1;
    std::fprintf(stderr,
                 "velkor: %s: %s %s %s not envelope=on or envelope=off; taking envelope=on\n",
                 path.c_str(), one ? "line" : "lines", Numbers(parsed.bad_lines).c_str(),
                 one ? "is" : "are");
  }
  return parsed.envelope;
}

std::optional<report::KeepProblem> KeepEnvelopeSetting(bool on) {
  return WriteSettingsFile(
      RecorderConfigPath(), [on](std::string_view text) { return WithEnvelopeLine(text, on); },
      IsEnvelopeLine);
}

}  // namespace hardware
