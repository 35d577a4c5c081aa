// The voltages on the converter's inputs AIN0..AIN3, in steps of the converter's LSB:
// 0 is AGND, 255 is one step below VREF.
#pragma once

#include <array>
#include <cstdint>

namespace sim {

class AnalogInputs {
 public:
  virtual ~AnalogInputs() = default;
  virtual uint8_t Level(int ain) const = 0;
};

// Inputs that stay where they were set.
class HeldInputs : public AnalogInputs {
 public:
  explicit HeldInputs(std::array<uint8_t, 4> levels = {}) : levels_(levels) {}
  void Set(std::array<uint8_t, 4> levels) { levels_ = levels; }
  uint8_t Level(int ain) const override { return levels_.at(ain); }

 private:
  std::array<uint8_t, 4> levels_;
};

}  // namespace sim
