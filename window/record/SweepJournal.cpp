/*
 * Keeps one CSV open for the running sweep and appends to it. Start takes the first numbered stem
 * whose picture name is free and whose table can be newly created. Write loops until every byte is
 * in and syncs at most once per kSyncEvery, and Stop cuts the file back to whole_ after a failure.
 * Finish syncs and closes the table, then writes the picture through WriteNewFile.
 */
#include "SweepJournal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "FilePair.h"
#include "PosixCalls.h"
#include "TemporaryFiles.h"

namespace {

constexpr auto kSyncEvery = std::chrono::seconds(1);

// Something is at `path`; a path that cannot be looked at lets the create say why.
bool Taken(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace

SweepJournal::~SweepJournal() {
  Close();
}

int SweepJournal::Start(const std::string& stem, std::string_view text) {
  hardware::RemoveLeftTemporaries(hardware::FolderOf(stem));
  for (int n = 1; n <= kMostNumberedStems; ++n) {
    const std::string candidate = NumberedStem(stem, n);
    if (Taken(candidate + ".png")) continue;
    fd_ = hardware::Posix().create((candidate + ".csv").c_str(), 0666);
    // A .csv that already exists reports EEXIST, and the next number is tried; any other error
    // ends the search.
    if (fd_ < 0 && errno == EEXIST) continue;
    if (fd_ < 0) return error_ = errno;
    stem_ = candidate;
    synced_ = {};
    if (const int error = Write(text); error != 0) {
      // Without its header the file is no CSV: it goes.
      Close();
      unlink((candidate + ".csv").c_str());
      return error;
    }
    hardware::SyncFolder(candidate);
    return 0;
  }
  return error_ = EEXIST;
}

int SweepJournal::Append(std::string_view line) {
  if (error_ != 0 || fd_ < 0) return error_;
  return Write(line);
}

int SweepJournal::Write(std::string_view text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = hardware::Posix().write(fd_, text.data() + done, text.size() - done);
    // An interrupted write is retried, and a short write goes on from `done`.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Stop(errno);
    done += static_cast<std::size_t>(n);
  }
  // whole_ grows only once all of `text` is in, so it always ends at a whole line.
  whole_ += static_cast<off_t>(text.size());
  const auto now = std::chrono::steady_clock::now();
  if (now - synced_ >= kSyncEvery) {
    if (hardware::Posix().fdatasync(fd_) != 0) return Stop(errno);
    synced_ = now;
  }
  return 0;
}

// A line cut short would read as a value that was never measured.
int SweepJournal::Stop(int error) {
  // Errors of the truncate and the sync are not kept: the error that stopped the journal is the
  // one reported.
  hardware::Posix().ftruncate(fd_, whole_);
  hardware::Posix().fdatasync(fd_);
  error_ = error;
  return error_;
}

int SweepJournal::Finish(std::string_view png) {
  if (fd_ < 0) return error_;
  if (error_ == 0 && hardware::Posix().fdatasync(fd_) != 0) error_ = errno;
  // fd_ is cleared before the close, so Close and the destructor never close the descriptor a
  // second time.
  const int fd = fd_;
  fd_ = -1;
  if (hardware::Posix().close(fd) != 0 && error_ == 0) error_ = errno;
  if (error_ != 0) return error_;
  return WriteNewFile(stem_ + ".png", png);
}

void SweepJournal::Close() {
  if (fd_ < 0) return;
  hardware::Posix().close(fd_);
  fd_ = -1;
}
