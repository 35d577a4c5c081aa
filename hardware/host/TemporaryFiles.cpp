/*
 * Builds, writes and clears the dot-prefixed temporary files that sit beside a target path.
 * TemporaryName joins the path's folder, a shortened copy of its name and a tail made from
 * ThisProcess and a per-process counter. OwnerOfTemporary parses such a name back from its end,
 * and RemoveLeftTemporaries uses that parse to delete leftovers of this host. WriteTemporary tries
 * names until create succeeds, then sets the mode, writes, syncs and closes, unlinking the file on
 * any failure. SyncFolder fsyncs the folder that FolderOf finds for a path.
 */
#include "TemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>

#include "PosixCalls.h"

namespace hardware {

namespace {

constexpr char kSuffix[] = ".tmp";
// A folder entry's name may hold at most NAME_MAX bytes, and the whole temporary name, dot and
// tail included, is fitted within it.
constexpr size_t kLongestEntry = NAME_MAX;
constexpr int kTriesForAFreeName = 100;

// Accepts only the 8-4-4-4-12 lowercase hex form with dashes at 8, 13, 18 and 23, so "unknown" and
// any text holding a ~ or / never pass.
bool IsBootId(std::string_view id) {
  if (id.size() != 36) return false;
  for (size_t i = 0; i < id.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = id[i];
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // On failure or an empty name, "localhost" is used; only sizeof name - 1 bytes are offered, so
  // the zeroed last byte always terminates the buffer.
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  std::string host(name);
  // Each byte outside the plain set, ~ and / among them, becomes _, so the host field never holds
  // the ~ that OwnerOfTemporary splits on.
  for (char& c : host) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    if (!plain) c = '_';
  }
  return host;
}

std::string BootId() {
  std::ifstream file("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(file, id);
  // A missing file or an odd first line gives "unknown", which makes RemoveLeftTemporaries remove
  // nothing.
  return IsBootId(id) ? id : "unknown";
}

// Digits only, no leading zero, within an int's range.
std::optional<long> Number(std::string_view digits) {
  // "007" and "" are refused, so each number has one spelling; "2147483648" passes the ten-digit
  // limit but fails the INT_MAX check below.
  if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) {
    return std::nullopt;
  }
  long number = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + (digit - '0');
  }
  if (number > INT_MAX) return std::nullopt;
  return number;
}

bool Running(long pid) {
  // Signal 0 only probes: success, or EPERM for another user's process, means the PID is in use.
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// At most `most` bytes of `name`, not ending inside a character.
std::string_view Shortened(std::string_view name, size_t most) {
  if (name.size() <= most) return name;
  // Backs off while the byte at the cut is a UTF-8 continuation byte (10xxxxxx), so a multi-byte
  // character straddling the limit is dropped whole.
  size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

std::string NameWithNumber(const std::string& path, unsigned number) {
  const TemporaryOwner owner = ThisProcess();
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string_view name =
      std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  const std::string tail = "~" + owner.host + "~" + owner.boot + "~" + std::to_string(owner.pid) +
                           "-" + std::to_string(number) + kSuffix;
  // One byte is left for the leading dot; e.g. host "box", a boot id, pid 1234 and number 7 make a
  // 52-byte tail, so with NAME_MAX at 255 the name keeps 202 bytes.
  const size_t room = kLongestEntry > tail.size() + 1 ? kLongestEntry - tail.size() - 1 : 0;
  return folder + "." + std::string(Shortened(name, room)) + tail;
}

}  // namespace

// Asked anew at each use: a copy kept for the run would be destroyed by exit() while the
// saver's thread may still name a file.
TemporaryOwner ThisProcess() {
  return TemporaryOwner{.host = HostName(), .boot = BootId(), .pid = getpid()};
}

std::string TemporaryName(const std::string& path) {
  // A function-local atomic shared by all threads: each call takes its own number, so two saves of
  // one path in one process never race for one name.
  static std::atomic<unsigned> counter{0};
  return NameWithNumber(path, counter++);
}

std::optional<TemporaryOwner> OwnerOfTemporary(std::string_view name) {
  // e.g. ".ports.conf~box~<boot id>~1234-7.tmp" loses ".tmp", then yields "1234-7", the boot id
  // and "box" from the end, leaving ".ports.conf".
  if (!name.starts_with('.') || !name.ends_with(kSuffix)) return std::nullopt;
  name.remove_suffix(sizeof kSuffix - 1);
  // From the end: <pid>-<n>, the boot's id, the host; the file's own name may hold a ~.
  std::string_view fields[3];
  for (std::string_view& field : fields) {
    const size_t tilde = name.rfind('~');
    if (tilde == std::string_view::npos) return std::nullopt;
    field = name.substr(tilde + 1);
    name = name.substr(0, tilde);
  }
  if (name.size() < 2) return std::nullopt;  // the dot and at least one character
  const std::string_view process = fields[0];
  // The first dash splits pid from counter; both must be canonical numbers, and pid 0 is refused
  // since kill(0, 0) would probe a process group rather than one process.
  const size_t dash = process.find('-');
  if (dash == std::string_view::npos || !Number(process.substr(dash + 1))) return std::nullopt;
  const std::optional<long> pid = Number(process.substr(0, dash));
  if (!pid || *pid == 0 || fields[2].empty() || !IsBootId(fields[1])) return std::nullopt;
  return TemporaryOwner{
      .host = std::string(fields[2]), .boot = std::string(fields[1]), .pid = *pid};
}

int WriteTemporary(const std::string& path, std::string_view data, std::optional<mode_t> mode,
                   std::string* temporary) {
  int fd = -1;
  // A name of this PID that a run of an earlier PID's life left is passed over.
  for (int tries = 0; fd < 0 && tries < kTriesForAFreeName; ++tries) {
    *temporary = TemporaryName(path);
    // An EEXIST from create means the name is taken, and the next pass draws a new counter value;
    // any other error stops at once, and after 100 taken names the last EEXIST is returned.
    fd = Posix().create(temporary->c_str(), 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    // errno is saved before clear() so the code returned is create's.
    const int error = errno;
    temporary->clear();
    return error;
  }
  int error = 0;
  // fchmod on the open file gives exactly the asked mode before any data is written.
  if (mode && fchmod(fd, *mode) != 0) error = errno;
  for (std::size_t done = 0; done < data.size() && error == 0;) {
    // A short write advances done and loops for the rest; EINTR retries the same span.
    const ssize_t n = Posix().write(fd, data.data() + done, data.size() - done);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      error = errno;
    }
  }
  if (error == 0 && Posix().fdatasync(fd) != 0) error = errno;
  // close runs even after a failed write or sync so the descriptor is released; its error counts
  // only when nothing failed before, so the first error wins.
  if (Posix().close(fd) != 0 && error == 0) error = errno;
  // The file is removed but its name stays in *temporary, as the caller is told.
  if (error != 0) unlink(temporary->c_str());
  return error;
}

void RemoveLeftTemporaries(const std::string& folder) {
  const TemporaryOwner self = ThisProcess();
  // Without a readable boot id, another boot cannot be told from this one, so nothing is removed.
  if (!IsBootId(self.boot)) return;
  DIR* entries = opendir(folder.c_str());
  if (entries == nullptr) return;
  const int fd = dirfd(entries);
  while (const dirent* entry = readdir(entries)) {
    const std::optional<TemporaryOwner> owner = OwnerOfTemporary(entry->d_name);
    // Other hosts' files are never touched; this process's own files pass the Running check below
    // and are kept.
    if (!owner || owner->host != self.host) continue;
    if (owner->boot == self.boot && Running(owner->pid)) continue;
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW examines a link itself, so a symlink fails S_ISREG and its target is
    // never removed; only regular files of the effective user are unlinked, by name relative to
    // the folder's descriptor.
    if (fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) continue;
    unlinkat(fd, entry->d_name, 0);
  }
  closedir(entries);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // e.g. "a" gives ".", "/a" gives "/", "x/y/a" gives "x/y".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncFolder(const std::string& path) {
  const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Some file systems refuse to sync a folder; the files themselves are synced already.
  fsync(fd);
  close(fd);
}

}  // namespace hardware
