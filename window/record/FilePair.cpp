#include "FilePair.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A name of our own beside `path`, hidden, and not one a later pair would take.
std::string TemporaryName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(counter++) +
         ".tmp";
}

// Writes the whole of `data` to a new temporary file beside `path`, synced; returns errno.
int WriteTemporary(const std::string& path, std::string_view data, std::string* temporary) {
  *temporary = TemporaryName(path);
  const int fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    temporary->clear();
    return errno;
  }
  int error = 0;
  for (std::size_t done = 0; done < data.size() && error == 0;) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      error = errno;
    }
  }
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// Moves `from` to `to`; unless `replace`, an existing `to` fails with EEXIST and is left alone.
int Place(const std::string& from, const std::string& to, bool replace) {
  if (!replace) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Some file systems cannot rename without replacing; there one looks first.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (Exists(to)) return EEXIST;
  }
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Puts both temporaries in place under `stem`, or neither where that can be undone.
int PlacePair(const std::string& png_tmp, const std::string& csv_tmp, const std::string& stem,
              bool replace) {
  const std::string png = stem + ".png";
  if (const int error = Place(png_tmp, png, replace); error != 0) return error;
  const int error = Place(csv_tmp, stem + ".csv", replace);
  // A picture that replaced nothing is ours alone: take it back.
  if (error != 0 && !replace) rename(png.c_str(), png_tmp.c_str());
  return error;
}

int PlaceUnderFreeName(const std::string& png_tmp, const std::string& csv_tmp,
                       const std::string& stem, std::string* placed) {
  for (int n = 1; n <= kMostNumberedStems; ++n) {
    const std::string candidate = NumberedStem(stem, n);
    if (Exists(candidate + ".png") || Exists(candidate + ".csv")) continue;
    const int error = PlacePair(png_tmp, csv_tmp, candidate, false);
    if (error == EEXIST) continue;
    if (error == 0) *placed = candidate;
    return error;
  }
  return EEXIST;
}

}  // namespace

std::string NumberedStem(const std::string& stem, int n) {
  return n == 1 ? stem : stem + "-" + std::to_string(n);
}

void SyncFolder(const std::string& path) {
  const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Some file systems refuse to sync a folder; the files themselves are synced already.
  fsync(fd);
  close(fd);
}

PairResult WriteFilePair(const std::string& stem, std::string_view png, std::string_view csv,
                         Collision collision) {
  PairResult result{0, stem};
  std::string png_tmp;
  std::string csv_tmp;
  result.error = WriteTemporary(stem + ".png", png, &png_tmp);
  if (result.error == 0) result.error = WriteTemporary(stem + ".csv", csv, &csv_tmp);
  if (result.error == 0) {
    if (collision == Collision::kNextFreeName) {
      result.error = PlaceUnderFreeName(png_tmp, csv_tmp, stem, &result.stem);
    } else {
      result.error = PlacePair(png_tmp, csv_tmp, stem, collision == Collision::kReplace);
    }
  }
  if (result.error == 0) {
    SyncFolder(stem);
    return result;
  }
  for (const std::string& tmp : {png_tmp, csv_tmp}) {
    if (!tmp.empty()) unlink(tmp.c_str());
  }
  return result;
}

int WriteNewFile(const std::string& path, std::string_view data) {
  std::string temporary;
  int error = WriteTemporary(path, data, &temporary);
  if (error == 0) error = Place(temporary, path, false);
  if (error == 0) {
    SyncFolder(path);
    return 0;
  }
  if (!temporary.empty()) unlink(temporary.c_str());
  return error;
}
