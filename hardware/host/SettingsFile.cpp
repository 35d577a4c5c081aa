/*
 * Finds, reads and rewrites settings files. Reading checks the path before and after opening it,
 * and the line helpers work on text without its line breaks. Writing follows links to the target
 * and refuses targets that are not regular or hold nothing of velkor's. It then writes a temporary
 * file beside the target, renames it over the target and syncs the folder.
 */
#include "SettingsFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "TemporaryFiles.h"

namespace hardware {

namespace {

namespace fs = std::filesystem;

// Checked after each append, so the text may pass this by up to one 4096-byte buffer before
// reading stops with EFBIG.
constexpr size_t kLargestFile = 1 << 20;
// Bounds link following, so a loop of links stops at whatever path was reached.
constexpr int kLinkHops = 16;

std::string_view WithoutBreak(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// Where a link at `path` finally leads, so that a write replaces the target, not the link.
fs::path WriteTarget(const fs::path& path) {
  fs::path target = path;
  for (int hop = 0; hop < kLinkHops; ++hop) {
    std::error_code error;
    // A broken link or a read error leaves the current path as the target. A relative link is
    // resolved against the folder of the link.
    if (!fs::is_symlink(fs::symlink_status(target, error))) break;
    const fs::path next = fs::read_symlink(target, error);
    if (error) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

}  // namespace

std::string SettingsFilePath(std::string_view name) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/')
    return std::string(config) + "/velkor/" + std::string(name);
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return std::string(home) + "/.config/velkor/" + std::string(name);
}

// Opened without blocking and looked at again, for whatever is put at the path in between:
// opening a serial device would raise its DTR and RTS, and a FIFO would hang the program.
SettingsFileText ReadSettingsFile(const std::string& path) {
  SettingsFileText file;
  struct stat info {};
  // stat follows links and opens nothing, so a device or FIFO is turned away untouched.
  if (::stat(path.c_str(), &info) != 0) {
    file.error = errno;
    return file;
  }
  if (!S_ISREG(info.st_mode)) {
    file.regular = false;
    return file;
  }
  // O_NONBLOCK keeps a FIFO swapped in after the stat from blocking the open, and O_NOCTTY keeps a
  // terminal from becoming the controlling one.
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
      // An interrupted read is retried. Any other error ends the loop with errno kept, and a read
      // of zero ends it at end of file.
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

bool IsBlankLine(std::string_view line) {
  return WithoutBreak(line).find_first_not_of(" \t") == std::string_view::npos;
}

bool IsCommentLine(std::string_view line) {
  line = WithoutBreak(line);
  const size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && line[first] == '#';
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    // A final newline adds no empty line: "a\nb\n" splits into "a" and "b".
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string WithSettingLine(std::string_view text, const std::string& setting,
                            const IsSetting& is_it) {
  std::string result;
  bool placed = false;
  for (const std::string_view line : SplitLines(text)) {
    if (is_it(line)) {
      // Only the first matching line becomes the setting and later matches are dropped: lines x,
      // S1, y, S2 become x, setting, y.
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

bool IsOwnSettingsText(std::string_view text, const IsSetting& is_setting) {
  bool blank = true;
  for (const std::string_view line : SplitLines(text)) {
    // One comment or setting line claims the file at once; otherwise every line must be blank, and
    // empty text counts.
    if (IsCommentLine(line) || is_setting(line)) return true;
    blank = blank && IsBlankLine(line);
  }
  return blank;
}

std::optional<report::KeepProblem> WriteSettingsFile(
    const std::string& path, const std::function<std::string(std::string_view text)>& change,
    const IsSetting& is_setting) {
  const fs::path target = WriteTarget(path);
  const std::string folder = target.parent_path().string();
  std::error_code made;
  fs::create_directories(folder, made);
  // The filesystem library's errors are the system's.
  if (made) return report::FolderNotCreated{.folder = folder, .error = made.value()};

  const SettingsFileText file = ReadSettingsFile(target);
  if (!file.regular) return report::TargetNotRegular{.path = target.string()};
  // A missing target is no error: change gets empty text and a new file is made.
  if (file.error != 0 && file.error != ENOENT) {
    return report::TargetNotReadable{.path = target.string(), .error = file.error};
  }
  if (!IsOwnSettingsText(file.text, is_setting)) {
    return report::NotVelkorsFile{.path = target.string()};
  }
  struct stat info {};
  // Keeps an existing file's permission bits; a new file gets 0644.
  const mode_t mode = ::stat(target.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644;

  RemoveLeftTemporaries(folder);
  std::string temporary;
  if (const int error = WriteTemporary(target.string(), change(file.text), mode, &temporary);
      error != 0) {
    // An empty name means no temporary file was made; otherwise the write itself failed.
    if (temporary.empty()) return report::TemporaryNotCreated{.folder = folder, .error = error};
    return report::NotWritten{.path = target.string(), .error = error};
  }
  // A rename within one folder replaces the target in a single step, so readers see either the old
  // file or the new one.
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return report::NotWritten{.path = target.string(), .error = error};
  }
  // The rename itself lasts only once the folder is on disk.
  SyncFolder(target.string());
  return std::nullopt;
}

}  // namespace hardware
