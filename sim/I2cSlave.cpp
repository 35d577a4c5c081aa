/*
 * Turns wire edges into I2C transactions. WiresChanged compares each new level pair with the
 * previous one and classes it as a START, STOP, clock rise or clock fall. Rises shift address or
 * written bits in and catch the master's acknowledge. Falls move SDA, hand a whole byte to the
 * chip after the eighth clock, and after the ninth decide whether to send on, go on receiving or
 * drop out. clocks_ counts rises within a byte and is reset after each acknowledge.
 */
#include "I2cSlave.h"

namespace sim {

void I2cSlave::WiresChanged(WireLevels now) {
  const WireLevels before = last_;
  last_ = now;
  // An SDA change while SCL stays high is a bus condition, not data, so it is tested before the
  // clock edges.
  if (before.scl && now.scl && before.sda != now.sda) {
    if (now.sda) {
      Stop();
    } else {
      Start();
    }
  } else if (!before.scl && now.scl) {
    ClockRises(now.sda);
  } else if (before.scl && !now.scl) {
    ClockFalls();
  }
}

// Also a repeated START: whatever was going on ends here.
void I2cSlave::Start() {
  phase_ = Phase::kAddress;
  clocks_ = 0;
  shifted_in_ = 0;
  Release();
}

void I2cSlave::Stop() {
  phase_ = Phase::kIdle;
  Release();
}

void I2cSlave::ClockRises(bool sda) {
  if (phase_ == Phase::kIdle || phase_ == Phase::kIgnore) return;
  ++clocks_;
  const bool receiving = phase_ == Phase::kAddress || phase_ == Phase::kWrite;
  if (clocks_ <= 8 && receiving) {
    shifted_in_ = static_cast<uint8_t>((shifted_in_ << 1) | (sda ? 1 : 0));
  } else if (clocks_ == 9 && phase_ == Phase::kRead) {
    master_acked_ = !sda;
  }
}

// SCL is low from here on, so this is where the slave may move SDA.
void I2cSlave::ClockFalls() {
  if (phase_ == Phase::kIdle || phase_ == Phase::kIgnore) return;
  if (clocks_ == 0) return;  // the fall that ends the START
  if (clocks_ < 8) {
    // Send already put bit 7 out, and clocks_ bits have been taken, so the next bit is 7 -
    // clocks_: after the first rise that is bit 6.
    if (phase_ == Phase::kRead) PutBit(7 - clocks_);
  } else if (clocks_ == 8) {
    ByteClocked();
  } else {
    AcknowledgeClocked();
  }
}

// A board that runs for days must not grow: only the latest bytes are kept.
void I2cSlave::Record(uint8_t value) {
  if (received_.size() == 2 * kReceivedKept) {
    // Halving at twice the kept count keeps between kReceivedKept and 2 * kReceivedKept bytes, and
    // shifts the contents only once every kReceivedKept bytes.
    received_.erase(received_.begin(), received_.begin() + kReceivedKept);
  }
  received_.push_back(value);
}

void I2cSlave::ByteClocked() {
  switch (phase_) {
    case Phase::kAddress:
      if (!chip_.Addressed(shifted_in_)) {
        phase_ = Phase::kIgnore;
        return;
      }
      Record(shifted_in_);
      Acknowledge();
      break;
    case Phase::kWrite:
      chip_.Written(shifted_in_);
      Record(shifted_in_);
      Acknowledge();
      break;
    case Phase::kRead:
      Release();  // the master acknowledges
      break;
    case Phase::kIdle:
    case Phase::kIgnore:
      break;
  }
}

void I2cSlave::AcknowledgeClocked() {
  clocks_ = 0;
  switch (phase_) {
    case Phase::kAddress:
      if ((shifted_in_ & 1) != 0) {
        phase_ = Phase::kRead;
        Send(chip_.NextReadByte());
      } else {
        phase_ = Phase::kWrite;
        Release();
      }
      break;
    case Phase::kWrite:
      Release();
      break;
    case Phase::kRead: {
      const uint8_t next = chip_.NextReadByte();
      if (master_acked_) {
        Send(next);
      } else {
        phase_ = Phase::kIgnore;
        Release();
      }
      break;
    }
    case Phase::kIdle:
    case Phase::kIgnore:
      break;
  }
  shifted_in_ = 0;
}

void I2cSlave::Send(uint8_t value) {
  sending_ = value;
  PutBit(7);
}

void I2cSlave::PutBit(int bit) {
  pulls_sda_low_ = ((sending_ >> bit) & 1) == 0;
}

}  // namespace sim
