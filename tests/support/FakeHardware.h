// Fakes behind the seven hardware calls: a log of every call in order and interface boards
// wired in a few telling ways.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HardwareSeam.h"
#include "Rig.h"

namespace fake {

// Every call, as "RTS(0)", "DCD", "DELAY(100)", "OPENCOM(COM1,9600,8,n,1)".
struct CallLog {
  std::vector<std::string> calls;
  std::vector<std::string> Named(const std::string& prefix) const;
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

// Lines that read low whatever is driven: a port with nothing connected.
class DeadLines : public hardware::LineDevice {
 public:
  void SetDtr(bool) override {}
  void SetRts(bool) override {}
  int32_t Cts() override { return 0; }
  int32_t Dcd() override { return 0; }
};

// Fake boards behind COM<n>, wired as given for n (a port without an entry cannot be opened),
// with every line call and pause in one log.
class WiredPorts : public Rig {
 public:
  explicit WiredPorts(std::map<int, Wiring> ports);

  CallLog log;
  // The board opened last, for tests that change what it reads.
  Board* board = nullptr;
};

}  // namespace fake
