// A helper for the journal's kill test: writes a journal under the stem it is given through
// the real journal writer, a line at a time, and after each line whose write has returned
// prints its number on stdout, until it is killed.
#include <cstdio>
#include <string>

#include "SweepJournal.h"

int main(int argc, char* argv[]) {
  if (argc != 2) return 2;
  SweepJournal journal;
  if (journal.Start(argv[1], "time,column,ch0,ch1,ch2,ch3,status\r\n") != 0) return 1;
  for (long line = 0;; ++line) {
    const std::string text =
        "2026-12-16T10:00:00.000+01:00," + std::to_string(line) + ",1,2,3,4,\r\n";
    if (journal.Append(text) != 0) return 1;
    std::printf("%ld\n", line);
    std::fflush(stdout);
  }
}
