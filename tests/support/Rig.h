// What the tests and benchmarks put behind the seven hardware calls, for the life of a Rig:
// a port library of its own, fresh as at the start of a run, with an opener for OPENCOM and a
// clock whose pauses cost nothing. At the end the library ends, the port opened last closed and
// every device held handed back.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HardwareSeam.h"
#include "PortLibrary.h"

namespace fake {

// Time that moves only with the pauses. With a log, each pause is noted there as
// "DELAY(100)" or "DELAYUS(10)". The bus thread moves it while a test may read or set it.
class VirtualClock : public hardware::Clock {
 public:
  void DelayMs(int32_t milliseconds) override;
  void DelayUs(int32_t microseconds) override;
  int64_t NowUs() override {
    ++now_reads;
    return now_us;
  }
  void LogTo(std::vector<std::string>* log) { log_ = log; }

  std::atomic<int64_t> now_us = 0;
  std::atomic<int> step_pauses = 0;  // DELAYUS calls: one per line primitive
  std::atomic<int> now_reads = 0;    // NowUs calls

 private:
  std::vector<std::string>* log_ = nullptr;
};

class Rig {
 public:
  // Makes what one port opens, or nullptr when it cannot be opened.
  using Port = std::function<std::unique_ptr<hardware::LineDevice>()>;

  // OPENCOM goes through the port map, as in the program: to the real port code or sim.
  Rig();
  // COM<n> opens what ports[n] makes; a port without an entry cannot be opened.
  explicit Rig(std::map<int, Port> ports);
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // From now on OPENCOM hands its mode text to `opener` as it is.
  void OpenWith(hardware::DeviceOpener opener) { hardware::SetDeviceOpener(std::move(opener)); }
  // Pauses through `other` instead of `clock`; nullptr gives the real monotonic pauses.
  void PauseWith(hardware::Clock* other) { hardware::SetClock(other); }

  // Made first and ended last: a port may still pause on the clock as it is closed.
  VirtualClock clock;
  hardware::PortLibrary library;
  // With a port table: the port numbers OPENCOM was given, in order, whether they opened or not.
  std::vector<int> opened;
};

}  // namespace fake
