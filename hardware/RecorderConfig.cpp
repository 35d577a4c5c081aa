#include "RecorderConfig.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include "EnglishReport.h"
#include "PortConfig.h"

namespace hardware {

namespace {

constexpr char kKey[] = "envelope";

std::optional<bool> EnvelopeOf(const SettingLine& line) {
  if (line.key != kKey) return std::nullopt;
  if (line.value == "on") return true;
  if (line.value == "off") return false;
  return std::nullopt;
}

std::string Numbers(const std::vector<int>& lines) {
  std::string text;
  for (const int line : lines) text += (text.empty() ? "" : ", ") + std::to_string(line);
  return text;
}

}  // namespace

std::string RecorderConfigPath() {
  return ConfigFilePath("velkor.conf");
}

RecorderConfigText ParseRecorderConfig(std::string_view text) {
  RecorderConfigText parsed;
  int number = 0;
  for (const std::string_view line : SplitLines(text)) {
    ++number;
    const SettingLine setting = ParseSettingLine(line);
    if (setting.ignored) continue;
    if (const std::optional<bool> envelope = EnvelopeOf(setting)) {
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
  const std::string setting = std::string(kKey) + (on ? "=on" : "=off");
  std::string result;
  bool placed = false;
  for (const std::string_view line : SplitLines(text)) {
    if (ParseSettingLine(line).key == kKey) {
      if (std::exchange(placed, true)) continue;
      result += setting;
    } else {
      result += line;
    }
    result += '\n';
  }
  if (!placed) result += setting + '\n';
  return result;
}

bool ReadEnvelopeSetting() {
  const std::string path = RecorderConfigPath();
  const bool fallback = RecorderConfigText{}.envelope;
  if (path.empty()) return fallback;
  const FileText file = ReadRegularFile(path);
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
  return WriteConfigFile(RecorderConfigPath(),
                         [on](std::string_view text) { return WithEnvelopeLine(text, on); });
}

}  // namespace hardware
