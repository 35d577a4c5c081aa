// What the port library has said in this run, kept per port as kinds with the time they were
// said, so that a window can say them in its own words where its user looks; stderr has them in
// English. Safe to use from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ReportKinds.h"

namespace hardware {

struct PortLine {
  uint64_t index = 0;  // counts every line of the run, from 0
  int port = 0;        // 0 for a line about no one port
  std::string device;  // the path the line names; empty for a line about no one port
  PortReport report;
  std::chrono::system_clock::time_point at;
};

// Keeps a line that was printed. Only the port report calls this.
void KeepPortLine(int port, std::string device, PortReport report);

// The number of lines said so far: a mark for PortLinesSince.
uint64_t PortLinesSoFar();
// The lines about COM<port> (0: about no one port) from `mark` on, oldest first; only the
// latest few of each port are kept.
std::vector<PortLine> PortLinesSince(int port, uint64_t mark);
// The latest loss of COM<port>'s device, which a later line does not replace.
std::optional<PortLine> LastPortLoss(int port);

// The latest line of what a converter read costs on `device`, said once a run whichever port
// opened it first.
std::optional<PortLine> LastReadCost(const std::string& device);

// Whether the latest OPENCOM of COM<port> opened it; nothing when it was never opened.
void NotePortOpened(int port, bool open);
std::optional<bool> PortOpened(int port);

}  // namespace hardware
