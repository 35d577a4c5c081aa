#include "i2c_sio.h"

#include <string>

#include "Hardware.h"

std::string I2C_Error;
std::map<uint8_t, std::string> I2C_PortError;
bool I2C_Ack = false;
uint64_t I2C_Nacks = 0;

namespace {

constexpr int32_t kStepPause = 10;  // us after every primitive: this alone sets the bus speed
constexpr int32_t kSettle = 100;    // ms a wire is given to settle during the interface check

}  // namespace

void Delay_us(int32_t microseconds) {
  DELAYUS(microseconds);
}

// ---- Line primitives ----

void SDA_Low() {
  DTR(0);
  Delay_us(kStepPause);
}

void SDA_High() {
  DTR(1);
  Delay_us(kStepPause);
}

void SCL_Low() {
  RTS(0);
  Delay_us(kStepPause);
}

void SCL_High() {
  RTS(1);
  Delay_us(kStepPause);
}

bool SDA_In() {
  const bool high = CTS() > 0;
  Delay_us(kStepPause);
  return high;
}

bool SCL_In() {
  const bool high = DCD() > 0;
  Delay_us(kStepPause);
  return high;
}

// ---- Interface check ----

bool I2C_Init(uint8_t port) {
  I2C_Error.clear();
  const std::string mode = "COM" + std::to_string(port) + ",9600,8,n,1";
  OPENCOM(mode.c_str());

  // Every test runs, whatever failed before; the last two leave the bus idle (a stop).
  SCL_Low();
  DELAY(kSettle);
  if (SCL_In()) I2C_Error += "SCL not low  ";
  SDA_Low();
  DELAY(kSettle);
  if (SDA_In()) I2C_Error += "SDA not low  ";
  SCL_High();
  DELAY(kSettle);
  if (!SCL_In()) I2C_Error += "SCL not high ";
  SDA_High();
  DELAY(kSettle);
  if (!SDA_In()) I2C_Error += "SDA not high ";
  I2C_PortError[port] = I2C_Error;
  return I2C_Error.empty();
}

uint8_t I2C_FindPort(uint8_t choice) {
  switch (choice) {
    case 0:
      if (I2C_Init(1)) return 1;
      return I2C_Init(2) ? 2 : 0;
    case 1:
      return I2C_Init(1) ? 1 : 0;
    case 2:
      return I2C_Init(2) ? 2 : 0;
    default:
      return 0;
  }
}

// ---- Bus conditions and bits ----
// Every operation starts by pulling SCL low, so SDA moves only while the clock is low,
// except in START and STOP. All but I2C_Stop leave SCL low.

// Entry: idle (both high) or SCL low after a transfer. SDA falls while SCL is high.
void I2C_Start() {
  SCL_Low();
  SDA_High();
  SCL_High();
  SDA_Low();
  SCL_Low();
}

// Exit: both wires high, the bus idle. SDA rises while SCL is high.
void I2C_Stop() {
  SCL_Low();
  SDA_Low();
  SCL_High();
  SDA_High();
}

void I2C_Bit1() {
  SCL_Low();
  SDA_High();
  SCL_High();
  SCL_Low();
}

void I2C_Bit0() {
  SCL_Low();
  SDA_Low();
  SCL_High();
  SCL_Low();
}

// SDA is released for the slave, sampled while SCL is high, then driven low again.
bool I2C_ReadBit() {
  SCL_Low();
  SDA_High();
  SCL_High();
  const bool bit = SDA_In();
  SCL_Low();
  SDA_Low();
  return bit;
}

// ---- Bytes ----

void I2C_WriteByte(uint8_t value) {
  for (uint8_t mask = 0x80; mask != 0; mask >>= 1) {
    if ((value & mask) == mask) {
      I2C_Bit1();
    } else {
      I2C_Bit0();
    }
  }
  // Acknowledge clock: SCL is low here; release SDA and see whether the receiver holds it.
  SDA_High();
  SCL_High();
  I2C_Ack = !SDA_In();
  if (!I2C_Ack) ++I2C_Nacks;
  SCL_Low();
  SDA_Low();
}

namespace {

uint8_t ReadDataBits() {
  uint8_t result = 0;
  for (uint8_t mask = 0x80; mask != 0; mask >>= 1) {
    if (I2C_ReadBit()) result += mask;
  }
  return result;
}

}  // namespace

uint8_t I2C_ReadByteAck() {
  const uint8_t result = ReadDataBits();
  I2C_Bit0();
  return result;
}

uint8_t I2C_ReadByteNack() {
  const uint8_t result = ReadDataBits();
  I2C_Bit1();
  return result;
}

// ---- Converter read ----

Sample4 PCF8591_Read4(uint8_t address, uint8_t control, uint8_t output) {
  I2C_Start();
  I2C_WriteByte(address);
  I2C_WriteByte(control);
  I2C_WriteByte(output);
  I2C_Stop();

  I2C_Start();
  I2C_WriteByte(static_cast<uint8_t>(address + 1));
  I2C_ReadByteAck();  // the previous conversion, not one of ours
  const Sample4 ch0 = I2C_ReadByteAck();
  const Sample4 ch1 = I2C_ReadByteAck();
  const Sample4 ch2 = I2C_ReadByteAck();
  const Sample4 ch3 = I2C_ReadByteNack();
  I2C_Stop();
  return ch0 | (ch1 << 8) | (ch2 << 16) | (ch3 << 24);
}
