// What the port library has said in one run: the log of its lines and what it has said once
// per device. It is a part of the run's PortLibrary, which
// makes it before the bus thread starts and ends it after that thread has ended; the report's
// functions reach the one that lives. One at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "DeviceNotes.h"
#include "OneLive.h"
#include "PortLog.h"

namespace hardware {

class ReportState : public OneLive<ReportState> {
 public:
  // Written where the lines are said, on the bus thread mostly, and read by the window's
  // tooltips and menus at any time: every use holds the lock.
  struct Log {
    std::mutex mutex;
    uint64_t count = 0;
    std::map<int, std::deque<PortLine>> lines;
    std::map<int, PortLine> losses;
    std::map<std::string, PortLine> costs;  // by device
    std::map<int, bool> opened;
  };
  Log log;
  // Only the bus thread notes devices.
  std::set<std::pair<std::string, DeviceNote>> noted;
};

// The one that lives; the process ends with a line on stderr when there is none.
inline ReportState& Reports() {
  return ReportState::Live();
}

}  // namespace hardware
