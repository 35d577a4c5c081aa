// The PCF8591's registers behind its bus interface.
//
// Address byte: 1001 A2 A1 A0 R/W. The first byte written after the address is the control
// byte; every further byte of that write goes to the DAC data register. Control byte:
//   bit 6    analog output enable
//   bits 5-4 input programming: 00 four single-ended inputs, 01 three differential inputs,
//            10 two single-ended and one differential, 11 two differential inputs
//   bit 2    auto-increment: the channel number advances after each conversion
//   bits 1-0 channel number; one the programming does not have means its highest
// A conversion starts at the end of each acknowledge clock in read mode, and the byte sent
// is the result of the conversion before it: 0x80 for the first read after power-on.
// Differential channels give two's complement results.
#pragma once

#include <cstdint>
#include <optional>

#include "AnalogInputs.h"
#include "I2cSlave.h"

namespace sim {

class Pcf8591 : public I2cChip {
 public:
  // pins holds the levels of A2, A1, A0 in bits 2..0.
  Pcf8591(const AnalogInputs& inputs, uint8_t pins);

  bool Addressed(uint8_t address_byte) override;
  void Written(uint8_t value) override;
  uint8_t NextReadByte() override;

  uint8_t Control() const { return control_; }
  uint8_t DacData() const { return dac_data_; }
  int Channel() const { return channel_; }
  // The level on AOUT; nothing while the output is disabled (high impedance).
  std::optional<uint8_t> AnalogOutput() const;

 private:
  int Programming() const { return (control_ >> 4) & 0x3; }
  bool AutoIncrement() const { return (control_ & 0x04) != 0; }
  uint8_t Convert() const;

  const AnalogInputs& inputs_;
  const uint8_t write_address_;
  uint8_t control_ = 0x00;
  uint8_t dac_data_ = 0x00;
  uint8_t adc_data_ = 0x80;
  int channel_ = 0;
  bool control_byte_next_ = false;
};

}  // namespace sim
