// Fakes behind the seven hardware calls: a log of every call in order, a clock that only
// records its pauses, and interface boards wired in a few telling ways.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HardwareSeam.h"

namespace fake {

// Every call, as "RTS(0)", "DCD", "DELAY(100)", "OPENCOM(COM1,9600,8,n,1)".
struct CallLog {
  std::vector<std::string> calls;
  std::vector<std::string> Named(const std::string& prefix) const;
};

class RecordingClock : public hardware::Clock {
 public:
  explicit RecordingClock(CallLog& log) : log_(log) {}
  void DelayMs(int32_t milliseconds) override;
  void DelayUs(int32_t microseconds) override;

 private:
  CallLog& log_;
};

// Pauses that cost nothing and leave no trace.
class NoPauses : public hardware::Clock {
 public:
  void DelayMs(int32_t) override {}
  void DelayUs(int32_t) override {}
};

// How a board answers on its input lines.
enum class Wiring {
  kLoopback,     // a working interface: DCD follows RTS, CTS follows DTR
  kStuckHigh,    // wires that never go low
  kStuckLow,     // nothing connected: inputs read low
  kSdaReadsLow,  // SCL works, the SDA read-back is broken
};

class Board : public hardware::LineDevice {
 public:
  Board(CallLog& log, Wiring wiring) : log_(log), wiring_(wiring) {}
  void SetDtr(bool high) override;
  void SetRts(bool high) override;
  int32_t Cts() override;
  int32_t Dcd() override;

  // Overrides what the readers return, whatever the wiring.
  std::function<int32_t()> cts_result;
  std::function<int32_t()> dcd_result;

 private:
  int32_t Read(bool driven) const;
  CallLog& log_;
  Wiring wiring_;
  bool dtr_ = true;
  bool rts_ = true;
};

// Installs the fakes for the life of the object: COM<n> opens a board with the wiring
// given for n (a port without an entry cannot be opened), and pauses cost nothing.
class Rig {
 public:
  explicit Rig(std::map<int, Wiring> ports);
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  CallLog log;
  // The board opened last, for tests that change what it reads.
  Board* board = nullptr;

 private:
  RecordingClock clock_{log};
};

}  // namespace fake
