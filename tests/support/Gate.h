// A latch for the bus thread: a gated port's every line call waits at it while it is closed,
// and a test can wait until the bus thread has arrived there, then open it. No time is
// involved: each side waits on the other.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "LineDevice.h"

namespace fake {

class Gate {
 public:
  // Closed: line calls wait.
  void Close();
  // Lets every waiting and later line call through.
  void Open();
  // Blocks the test until a line call waits at the closed gate.
  void WaitUntilReached();
  // A line call: waits while the gate is closed.
  void Pass();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  int waiting_ = 0;
};

// A port's lines behind a gate: each call passes the gate, then goes to the lines.
class GatedLines : public hardware::LineDevice {
 public:
  GatedLines(std::unique_ptr<hardware::LineDevice> lines, Gate& gate)
      : lines_(std::move(lines)), gate_(gate) {}
  void SetDtr(bool high) override {
    gate_.Pass();
    lines_->SetDtr(high);
  }
  void SetRts(bool high) override {
    gate_.Pass();
    lines_->SetRts(high);
  }
  int32_t Cts() override {
    gate_.Pass();
    return lines_->Cts();
  }
  int32_t Dcd() override {
    gate_.Pass();
    return lines_->Dcd();
  }

 private:
  std::unique_ptr<hardware::LineDevice> lines_;
  Gate& gate_;
};

}  // namespace fake
