/*
 * Stores every report in the run's shared log, and every function here takes the log's mutex.
 * KeepPortLine numbers each line from the running count, then files it in up to three places: the
 * last 32 per port in a deque, the latest loss per port and the latest read cost per device. The
 * last two are kept apart so that trimming a deque never loses them. PortLinesSoFar hands out the
 * count as a mark that PortLinesSince compares indexes against, and NotePortOpened and PortOpened
 * keep one flag per port.
 */
#include "PortLog.h"

#include <mutex>
#include <utility>

#include "ReportState.h"

namespace hardware {

namespace {

// A device that comes and goes says two lines each time; the window shows only the latest.
constexpr size_t kKeptPerPort = 32;

ReportState::Log& TheLog() {
  return Reports().log;
}

}  // namespace

void KeepPortLine(int port, std::string device, PortReport report) {
  ReportState::Log& log = TheLog();
  std::lock_guard lock(log.mutex);
  PortLine kept{.index = log.count++,
                .port = port,
                .device = std::move(device),
                .report = std::move(report),
                .at = std::chrono::system_clock::now()};
  if (IsLoss(kept.report)) log.losses[port] = kept;
  if (IsReadCost(kept.report)) log.costs[kept.device] = kept;
  std::deque<PortLine>& lines = log.lines[port];
  lines.push_back(std::move(kept));
  // Dropping the oldest line leaves count rising, so an earlier mark still picks out only newer
  // lines, e.g. mark 40 skips indexes 0 to 39.
  if (lines.size() > kKeptPerPort) lines.pop_front();
}

uint64_t PortLinesSoFar() {
  std::lock_guard lock(TheLog().mutex);
  return TheLog().count;
}

std::vector<PortLine> PortLinesSince(int port, uint64_t mark) {
  std::lock_guard lock(TheLog().mutex);
  std::vector<PortLine> since;
  const auto found = TheLog().lines.find(port);
  if (found == TheLog().lines.end()) return since;
  for (const PortLine& line : found->second) {
    if (line.index >= mark) since.push_back(line);
  }
  return since;
}

std::optional<PortLine> LastPortLoss(int port) {
  std::lock_guard lock(TheLog().mutex);
  const auto found = TheLog().losses.find(port);
  if (found == TheLog().losses.end()) return std::nullopt;
  return found->second;
}

std::optional<PortLine> LastReadCost(const std::string& device) {
  std::lock_guard lock(TheLog().mutex);
  const auto found = TheLog().costs.find(device);
  if (found == TheLog().costs.end()) return std::nullopt;
  return found->second;
}

void NotePortOpened(int port, bool open) {
  std::lock_guard lock(TheLog().mutex);
  TheLog().opened[port] = open;
}

std::optional<bool> PortOpened(int port) {
  std::lock_guard lock(TheLog().mutex);
  const auto found = TheLog().opened.find(port);
  if (found == TheLog().opened.end()) return std::nullopt;
  return found->second;
}

}  // namespace hardware
