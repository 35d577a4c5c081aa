// What the port library has said in this run, kept per port with the time it was said, so
// that a window can show it where its user looks; stderr only has a copy. Safe to use from
// any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hardware {

struct PortLine {
  uint64_t index = 0;  // counts every line of the run, from 0
  int port = 0;        // 0 for a line about no one port
  std::string line;    // as printed on stderr
  std::string what;    // the part after "COM<n> (<path>): "
  std::chrono::system_clock::time_point at;
  bool loss = false;  // the device went away
};

// Keeps a line that was printed. Only the port report calls this.
void KeepPortLine(int port, std::string line, std::string what);

// The number of lines said so far: a mark for PortLinesSince.
uint64_t PortLinesSoFar();
// The lines about COM<port> (0: about no one port) from `mark` on, oldest first; only the
// latest few of each port are kept.
std::vector<PortLine> PortLinesSince(int port, uint64_t mark);
// The latest loss of COM<port>'s device, which a later line does not replace.
std::optional<PortLine> LastPortLoss(int port);

// Whether the latest OPENCOM of COM<port> opened it; nothing when it was never opened.
void NotePortOpened(int port, bool open);
std::optional<bool> PortOpened(int port);

// Forgets everything, as at the start of a run.
void ForgetPortLines();

}  // namespace hardware
