/*
 * Puts one Pcf8591 on the bus through an I2cSlave; inputs_ is declared, and so built, before the
 * converter that reads it.
 */
#include "ConverterBoard.h"

#include <utility>

#include "DemoSignals.h"

namespace sim {

ConverterBoard::ConverterBoard(std::shared_ptr<const AnalogInputs> inputs, uint8_t pins)
    : inputs_(std::move(inputs)), converter_(*inputs_, pins), slave_(converter_) {
  Attach(slave_);
}

std::unique_ptr<Interface> MakeDemoInterface() {
  return std::make_unique<ConverterBoard>(std::make_shared<WallClockInputs>());
}

}  // namespace sim
