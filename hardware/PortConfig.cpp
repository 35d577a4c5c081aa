#include "PortConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "PortLibrary.h"
#include "PortReport.h"

namespace hardware {

namespace {

namespace fs = std::filesystem;

constexpr size_t kLargestFile = 1 << 20;
constexpr int kHighestPort = 255;
constexpr int kLinkHops = 16;

// The file is read by the window's thread for its tooltips and by every open on the bus
// thread; the first to meet a problem says it.
void ReportOnce(report::Kind problem) {
  if (!Library().config_problem_reported.exchange(true)) ReportGeneral(std::move(problem));
}

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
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

// The lines of `text`, with their line breaks removed.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

struct ParsedLine {
  bool ignored = false;  // blank or comment
  std::optional<int> port;
  std::string_view value;
};

ParsedLine ParseLine(std::string_view line) {
  // A file saved by an editor that ends its lines in CR LF means the same.
  if (line.ends_with('\r')) line.remove_suffix(1);
  const std::string_view trimmed = Trimmed(line);
  ParsedLine parsed;
  if (trimmed.empty() || trimmed.front() == '#') {
    parsed.ignored = true;
    return parsed;
  }
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return parsed;
  const std::string_view value = Trimmed(line.substr(equals + 1));
  if (HasControlCharacters(value)) return parsed;
  parsed.port = PortOfKey(Trimmed(line.substr(0, equals)));
  parsed.value = value;
  return parsed;
}

struct FileText {
  std::string text;
  int error = 0;        // errno of a file that cannot be read
  bool regular = true;  // false: something else is at the path
};

// Looked at before it is opened: opening a serial device would raise its DTR and RTS, and a
// FIFO would hang the program. Opened without blocking and looked at again, for whatever is
// put at the path in between.
FileText ReadRegularFile(const std::string& path) {
  FileText file;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    file.error = errno;
    return file;
  }
  if (!S_ISREG(info.st_mode)) {
    file.regular = false;
    return file;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    file.error = errno;
    return file;
  }
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    file.regular = false;
  } else {
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) file.error = errno;
      if (got <= 0) break;
      file.text.append(buffer, static_cast<size_t>(got));
      if (file.text.size() > kLargestFile) {
        file.error = EFBIG;
        break;
      }
    }
  }
  ::close(fd);
  return file;
}

// Where a link at `path` finally leads, so that a write replaces the target, not the link.
fs::path WriteTarget(const fs::path& path) {
  fs::path target = path;
  for (int hop = 0; hop < kLinkHops; ++hop) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(target, error))) break;
    const fs::path next = fs::read_symlink(target, error);
    if (error) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

// Writes `text` to a temporary file beside `target`, makes it durable and renames it onto
// the target, so that a reader sees the old file or the new one, never a part.
std::optional<report::KeepProblem> ReplaceAtomically(const fs::path& target,
                                                     const std::string& text, mode_t mode) {
  std::string temporary = (target.parent_path() / ".ports.conf.XXXXXX").string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    return report::TemporaryNotCreated{.folder = target.parent_path().string(), .error = errno};
  }
  int error = 0;
  for (size_t written = 0; written < text.size() && error == 0;) {
    const ssize_t put = ::write(fd, text.data() + written, text.size() - written);
    if (put < 0 && errno != EINTR) error = errno;
    if (put > 0) written += static_cast<size_t>(put);
  }
  if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return report::NotWritten{.path = target.string(), .error = error};
  }
  // The rename itself lasts only once the folder is on disk.
  const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return std::nullopt;
}

}  // namespace

std::string PortConfigPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/velkor/ports.conf";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return std::string(home) + "/.config/velkor/ports.conf";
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
  const std::string choice = "COM" + std::to_string(port) + "=" + std::string(value);
  std::string result;
  bool placed = false;
  for (const std::string_view line : SplitLines(text)) {
    const ParsedLine entry = ParseLine(line);
    if (entry.port == port) {
      if (std::exchange(placed, true)) continue;
      result += choice;
    } else {
      result += line;
    }
    result += '\n';
  }
  if (!placed) result += choice + '\n';
  return result;
}

std::map<int, std::string> ReadPortConfig() {
  const std::string path = PortConfigPath();
  if (path.empty()) return {};
  const FileText file = ReadRegularFile(path);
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
  const fs::path target = WriteTarget(path);
  std::error_code error;
  fs::create_directories(target.parent_path(), error);
  // The filesystem library's errors are the system's.
  if (error) {
    return report::FolderNotCreated{.folder = target.parent_path().string(),
                                    .error = error.value()};
  }

  const FileText file = ReadRegularFile(target);
  if (!file.regular) return report::TargetNotRegular{.path = target.string()};
  if (file.error != 0 && file.error != ENOENT) {
    return report::TargetNotReadable{.path = target.string(), .error = file.error};
  }
  struct stat info {};
  const mode_t mode = ::stat(target.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644;
  return ReplaceAtomically(target, WithPortLine(file.text, port, value), mode);
}

}  // namespace hardware
