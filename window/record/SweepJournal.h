// The running sweep's CSV, written while it is drawn: opened under a name whose .csv and .png
// are both free, each sample appended as one whole line in one write(), synced at most once a
// second; at the sweep's end synced and closed, then its picture written beside it, replacing
// nothing. So every line whose write() has returned survives a kill of the program, and a
// power cut loses about a second. A CSV without its PNG is a sweep that was cut short.
// Through the system-call table, so that a test can make a write fail. Blocks for as long as
// the disk takes: the saver's thread uses it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

class SweepJournal {
 public:
  SweepJournal() = default;
  // Closes a journal that was not finished, without its picture.
  ~SweepJournal();
  SweepJournal(const SweepJournal&) = delete;
  SweepJournal& operator=(const SweepJournal&) = delete;

  // Creates <stem>.csv, or <stem>-2.csv, -3, ... so that the .png of the same name is free too,
  // and writes `text` into it: the header and the lines so far. 0, or the errno of the step
  // that failed, when no journal is running; a file it created then is removed again.
  int Start(const std::string& stem, std::string_view text);
  // Appends one whole line. A write that fails, or puts in only part of it, cuts the file back
  // to its last whole line, and the journal stops there: this and every later call return that
  // error.
  int Append(std::string_view line);
  // Syncs and closes the CSV, then writes <stem>.png beside it, replacing nothing. A journal
  // that stopped gets no picture and returns its error again.
  int Finish(std::string_view png);

  // The stem it got, or tried last, without the extension.
  const std::string& Stem() const { return stem_; }
  // The error that stopped it, or 0.
  int Error() const { return error_; }
  // The CSV's file descriptor while it is open, else -1.
  int File() const { return fd_; }

 private:
  int Write(std::string_view text);
  int Stop(int error);
  void Close();

  int fd_ = -1;
  std::string stem_;
  off_t whole_ = 0;  // the bytes of whole lines in the file
  int error_ = 0;
  std::chrono::steady_clock::time_point synced_;
};
