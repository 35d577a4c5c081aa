// The interface board with one PCF8591 on its bus.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "AnalogInputs.h"
#include "Board.h"
#include "I2cSlave.h"
#include "Pcf8591.h"

namespace sim {

class ConverterBoard : public Board {
 public:
  // pins: the converter's A2..A0; 0 puts it at the write address 0x90.
  explicit ConverterBoard(std::shared_ptr<const AnalogInputs> inputs, uint8_t pins = 0);

  const Pcf8591& Converter() const { return converter_; }
  // What the converter's bus interface decoded: the bytes it acknowledged, in order.
  const std::vector<uint8_t>& Received() const { return slave_.Received(); }

 private:
  std::shared_ptr<const AnalogInputs> inputs_;
  Pcf8591 converter_;
  I2cSlave slave_;
};

}  // namespace sim
