/*
 * Puts files in place by writing each to a temporary file beside its target and then renaming it,
 * so that a name only ever appears with its whole content. WriteFilePair writes both temporaries,
 * then PlacePair renames the picture before the table, or PlaceUnderFreeName walks the numbered
 * stems first. Once both temporaries exist, any failure unlinks them, and success syncs the
 * folder.
 */
#include "FilePair.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "TemporaryFiles.h"

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  // Any error other than ENOENT counts as taken, so a name that cannot be looked at is never
  // chosen.
  return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// Moves `from` to `to`; unless `replace`, an existing `to` fails with EEXIST and is left alone.
int Place(const std::string& from, const std::string& to, bool replace) {
  if (!replace) {
    // RENAME_NOREPLACE checks and moves in one step, so a file that appears meanwhile is not
    // overwritten.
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
    // A file that appeared after the look above makes the rename report EEXIST, and the next
    // number is tried.
    if (error == EEXIST) continue;
    if (error == 0) *placed = candidate;
    return error;
  }
  return EEXIST;
}

}  // namespace

std::string NumberedStem(const std::string& stem, int n) {
  // For stem "run", n = 1 gives "run" and n = 3 gives "run-3".
  return n == 1 ? stem : stem + "-" + std::to_string(n);
}

PairResult WriteFilePair(const std::string& stem, std::string_view png, std::string_view csv,
                         Collision collision) {
  PairResult result{0, stem};
  hardware::RemoveLeftTemporaries(hardware::FolderOf(stem));
  std::string png_tmp;
  std::string csv_tmp;
  result.error = hardware::WriteTemporary(stem + ".png", png, std::nullopt, &png_tmp);
  if (result.error != 0) return result;
  result.error = hardware::WriteTemporary(stem + ".csv", csv, std::nullopt, &csv_tmp);
  if (result.error != 0) {
    // The picture's temporary is already written and would otherwise stay behind.
    unlink(png_tmp.c_str());
    return result;
  }
  if (collision == Collision::kNextFreeName) {
    result.error = PlaceUnderFreeName(png_tmp, csv_tmp, stem, &result.stem);
  } else {
    result.error = PlacePair(png_tmp, csv_tmp, stem, collision == Collision::kReplace);
  }
  if (result.error == 0) {
    hardware::SyncFolder(stem);
    return result;
  }
  // A temporary that was already renamed is no longer there, and its unlink simply fails.
  unlink(png_tmp.c_str());
  unlink(csv_tmp.c_str());
  return result;
}

int WriteNewFile(const std::string& path, std::string_view data) {
  std::string temporary;
  if (const int error = hardware::WriteTemporary(path, data, std::nullopt, &temporary);
      error != 0) {
    return error;
  }
  if (const int error = Place(temporary, path, false); error != 0) {
    unlink(temporary.c_str());
    return error;
  }
  hardware::SyncFolder(path);
  return 0;
}
