/*
 * Models the converter behind the bus interface. Addressed matches the write address and, on a
 * write, expects a control byte. Written takes that control byte and then DAC data. NextReadByte
 * hands back the previous conversion, starts a new one and may step the channel.
 */
#include "Pcf8591.h"

#include <algorithm>

namespace sim {

namespace {

// The input pair behind each channel of one input programming; minus < 0 is single-ended.
struct ChannelInputs {
  int plus;
  int minus;
};

struct ChannelMap {
  int channels;
  ChannelInputs inputs[4];
};

constexpr ChannelMap kChannelMaps[4] = {
    {4, {{0, -1}, {1, -1}, {2, -1}, {3, -1}}},
    {3, {{0, 3}, {1, 3}, {2, 3}}},
    {3, {{0, -1}, {1, -1}, {2, 3}}},
    {2, {{0, 1}, {2, 3}}},
};

constexpr uint8_t kFixedAddressPart = 0x90;

}  // namespace

Pcf8591::Pcf8591(const AnalogInputs& inputs, uint8_t pins)
    : inputs_(inputs),
      write_address_(static_cast<uint8_t>(kFixedAddressPart | (pins & 0x7) << 1)) {}

bool Pcf8591::Addressed(uint8_t address_byte) {
  if ((address_byte & 0xFE) != write_address_) return false;
  control_byte_next_ = (address_byte & 1) == 0;
  return true;
}

void Pcf8591::Written(uint8_t value) {
  if (!control_byte_next_) {
    dac_data_ = value;
    return;
  }
  control_byte_next_ = false;
  control_ = value;
  // The requested channel is clamped to the map's count: with a two-channel map, a requested
  // channel 3 becomes 1.
  channel_ = std::min(value & 0x3, kChannelMaps[Programming()].channels - 1);
}

uint8_t Pcf8591::NextReadByte() {
  // Each read returns the result converted at the previous read, so every byte lags its conversion
  // by one read.
  const uint8_t previous = adc_data_;
  adc_data_ = Convert();
  if (AutoIncrement()) channel_ = (channel_ + 1) % kChannelMaps[Programming()].channels;
  return previous;
}

uint8_t Pcf8591::Convert() const {
  const ChannelInputs pair = kChannelMaps[Programming()].inputs[channel_];
  if (pair.minus < 0) return inputs_.Level(pair.plus);
  const int difference =
      std::clamp(inputs_.Level(pair.plus) - inputs_.Level(pair.minus), -128, 127);
  return static_cast<uint8_t>(difference);
}

std::optional<uint8_t> Pcf8591::AnalogOutput() const {
  if ((control_ & 0x40) == 0) return std::nullopt;
  return dac_data_;
}

}  // namespace sim
