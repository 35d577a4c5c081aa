// The temporary files velkor writes a file through, beside the file they become, and their
// removal once the run that wrote one is over. A save cut off at its bound, on a disk that
// hangs, leaves its temporary file behind; the next save into that folder removes it. A PID
// alone does not say whose a file is: another host on a shared home may run the same PID, and
// PIDs come back. So the name carries the host's name and the boot's id too:
//   .<name>~<host>~<boot id>~<pid>-<n>.tmp
// and only those of this host are removed: of another boot, or of this boot whose process is
// gone, and only regular files of this user. Through the system-call table, so that a test can
// make a write fail or hang.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace hardware {

// Who wrote a temporary file, as its name says.
struct TemporaryOwner {
  std::string host;  // the host's name, each character other than A-Z a-z 0-9 . _ - as _
  std::string boot;  // the boot's id, as /proc/sys/kernel/random/boot_id gives it
  long pid = 0;
};

// This process's. A boot id that cannot be read is "unknown", and then nothing is removed.
TemporaryOwner ThisProcess();

// A name of this process's beside `path` that no other temporary file takes. A long name is
// shortened so that the temporary's fits in a folder's entry.
std::string TemporaryName(const std::string& path);

// Whose temporary file `name` (without its folder) is, when it is one of those names.
std::optional<TemporaryOwner> OwnerOfTemporary(std::string_view name);

// Writes all of `data` to a new temporary file beside `path` and syncs it; with `mode`, the
// file gets exactly that mode, whatever the umask. Returns 0 or the errno of the step that
// failed, with nothing left behind; `*temporary` is its name once it was created, also when a
// later step failed and it was removed again, else empty.
int WriteTemporary(const std::string& path, std::string_view data, std::optional<mode_t> mode,
                   std::string* temporary);

// Removes from `folder` the temporary files that a run of velkor on this host left behind for
// good: of another boot, or of this boot whose process is gone. Nothing else.
void RemoveLeftTemporaries(const std::string& folder);

// The folder `path` is in: "." for a bare name.
std::string FolderOf(const std::string& path);

// Makes the folder's entry of a file just put at `path` last: syncs the folder it is in.
void SyncFolder(const std::string& path);

}  // namespace hardware
