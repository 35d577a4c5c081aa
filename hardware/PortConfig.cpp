#include "PortConfig.h"

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "PortLibrary.h"
#include "PortReport.h"
#include "SettingsFile.h"

namespace hardware {

namespace {

constexpr int kHighestPort = 255;

// The file is read by the window's thread for its tooltips and by every open on the bus
// thread; the first to meet a problem says it.
void ReportOnce(report::Kind problem) {
  if (!Library().config_problem_reported.exchange(true)) ReportGeneral(std::move(problem));
}

// COM<n> with n from 1 to 255, no leading zero.
std::optional<int> PortOfKey(std::string_view key) {
  if (key.size() < 4 || key.size() > 6 || !key.starts_with("COM") || key[3] == '0') {
    return std::nullopt;
  }
  int port = 0;
  for (const char digit : key.substr(3)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    port = port * 10 + (digit - '0');
  }
  if (port > kHighestPort) return std::nullopt;
  return port;
}

struct ParsedLine {
  bool ignored = false;  // blank or comment
  std::optional<int> port;
  std::string_view value;
};

ParsedLine ParseLine(std::string_view line) {
  ParsedLine parsed;
  if (IsBlankLine(line) || IsCommentLine(line)) {
    parsed.ignored = true;
    return parsed;
  }
  // A file saved by an editor that ends its lines in CR LF means the same.
  if (line.ends_with('\r')) line.remove_suffix(1);
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return parsed;
  const std::string_view value = Trimmed(line.substr(equals + 1));
  if (HasControlCharacters(value)) return parsed;
  parsed.port = PortOfKey(Trimmed(line.substr(0, equals)));
  parsed.value = value;
  return parsed;
}

}  // namespace

std::string PortConfigPath() {
  return SettingsFilePath("ports.conf");
}

PortConfigText ParsePortConfig(std::string_view text) {
  PortConfigText parsed;
  int number = 0;
  for (const std::string_view line : SplitLines(text)) {
    ++number;
    const ParsedLine entry = ParseLine(line);
    if (entry.ignored) continue;
    if (!entry.port) {
      parsed.bad_lines.push_back(number);
    } else if (entry.value.empty()) {
      parsed.ports.erase(*entry.port);
    } else {
      parsed.ports[*entry.port] = std::string(entry.value);
    }
  }
  return parsed;
}

std::string WithPortLine(std::string_view text, int port, std::string_view value) {
  return WithSettingLine(text, "COM" + std::to_string(port) + "=" + std::string(value),
                         [port](std::string_view line) { return ParseLine(line).port == port; });
}

std::map<int, std::string> ReadPortConfig() {
  const std::string path = PortConfigPath();
  if (path.empty()) return {};
  const SettingsFileText file = ReadSettingsFile(path);
  if (file.error == ENOENT) return {};
  if (!file.regular) {
    ReportOnce(report::PortMapNotRegular{.path = path});
    return {};
  }
  if (file.error != 0) {
    ReportOnce(report::PortMapNotReadable{.path = path, .error = file.error});
    return {};
  }
  PortConfigText parsed = ParsePortConfig(file.text);
  if (!parsed.bad_lines.empty()) {
    ReportOnce(report::PortMapBadLines{.path = path, .lines = parsed.bad_lines});
  }
  return std::move(parsed.ports);
}

std::optional<report::KeepProblem> WritePortLine(int port, const std::string& value) {
  const std::string path = PortConfigPath();
  if (path.empty()) return report::NoHomeFolder{};
  return WriteSettingsFile(
      path, [&](std::string_view text) { return WithPortLine(text, port, value); },
      [](std::string_view line) { return ParseLine(line).port.has_value(); });
}

}  // namespace hardware
