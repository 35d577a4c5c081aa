// The bus interface of an I2C slave chip, bit by bit: it sees only wire edges. START is SDA
// falling while SCL is high, STOP is SDA rising while SCL is high, a bit is taken when SCL
// rises, and the slave moves SDA only while SCL is low.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "BusDevice.h"

namespace sim {

// What the chip behind the bus interface does with the bytes.
class I2cChip {
 public:
  virtual ~I2cChip() = default;
  // The first byte after a START, R/W in bit 0. True when the chip answers to it.
  virtual bool Addressed(uint8_t address_byte) = 0;
  // A byte the master wrote after the address.
  virtual void Written(uint8_t value) = 0;
  // The end of an acknowledge clock in read mode: after the address and after every byte
  // sent, acknowledged or not. Returns the byte to send next.
  virtual uint8_t NextReadByte() = 0;
};

class I2cSlave : public BusDevice {
 public:
  explicit I2cSlave(I2cChip& chip) : chip_(chip) {}

  void WiresChanged(WireLevels now) override;
  bool PullsSdaLow() const override { return pulls_sda_low_; }

  // The bytes the slave acknowledged, its address bytes included, in bus order: at least
  // the latest kReceivedKept of them.
  const std::vector<uint8_t>& Received() const { return received_; }
  static constexpr size_t kReceivedKept = 256;

 private:
  enum class Phase {
    kIdle,     // waiting for a START
    kAddress,  // clocking in the address byte
    kWrite,    // clocking in bytes from the master
    kRead,     // clocking out bytes to the master
    kIgnore,   // another chip's transfer, or the master said NACK: wait for START or STOP
  };

  void Start();
  void Stop();
  void ClockRises(bool sda);
  void ClockFalls();
  void Record(uint8_t value);
  void ByteClocked();
  void AcknowledgeClocked();
  void Send(uint8_t value);
  void PutBit(int bit);
  void Acknowledge() { pulls_sda_low_ = true; }
  void Release() { pulls_sda_low_ = false; }

  I2cChip& chip_;
  WireLevels last_;
  Phase phase_ = Phase::kIdle;
  int clocks_ = 0;          // SCL rises in the current byte; the ninth is the acknowledge
  uint8_t shifted_in_ = 0;  // the byte being received, MSB first
  uint8_t sending_ = 0;
  bool master_acked_ = false;
  bool pulls_sda_low_ = false;
  std::vector<uint8_t> received_;
};

}  // namespace sim
