// Two files that belong together, <stem>.png and <stem>.csv, as a save on request writes them,
// put in place so that no reader ever sees half a file or one without the other: each is
// written to a temporary file in the same folder and synced, and both are renamed only once
// both are written. A failure leaves no temporary file behind, and each pair first removes
// those that an ended run left in its folder (TemporaryFiles.h). (Every sweep's files are
// written otherwise: its CSV as it is recorded, its picture at its end, see SweepJournal.h.)
// POSIX only, the files' writes through the system-call table; it blocks for as long as the
// disk takes.
#pragma once

#include <string>
#include <string_view>

enum class Collision {
  kReplace,       // files of that name are replaced
  kFail,          // a file of that name fails the pair with EEXIST
  kNextFreeName,  // <stem>-2, <stem>-3, ... until neither name exists
};

struct PairResult {
  int error = 0;     // errno of the step that failed, 0 when both are in place
  std::string stem;  // the stem the pair got (with kNextFreeName, perhaps with a suffix)
};

PairResult WriteFilePair(const std::string& stem, std::string_view png, std::string_view csv,
                         Collision collision);

// The stems kNextFreeName tries, in order: <stem> for n = 1, then <stem>-2, <stem>-3, ... up
// to n = kMostNumberedStems.
constexpr int kMostNumberedStems = 1000;
std::string NumberedStem(const std::string& stem, int n);

// One file put in place the same way, where no file of its name is: written to a temporary
// file beside it and synced, then renamed without replacing anything. Returns errno, EEXIST
// when the name is taken, 0 when the file is in place.
int WriteNewFile(const std::string& path, std::string_view data);
