// The serial I2C bus: SCL is driven on RTS and read back on DCD, SDA is driven on DTR
// and read back on CTS. This unit is the only master on the bus.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// Four 8-bit channel values; channel i in bits 8i to 8i+7.
using Sample4 = uint32_t;

constexpr uint8_t Sample4Channel(Sample4 sample, int channel) {
  return static_cast<uint8_t>(sample >> (8 * channel));
}

// Diagnosis of the most recent interface check: the phrase of each failed test.
extern std::string I2C_Error;
// The diagnosis of each port's last check, by port number; a port never checked has none.
extern std::map<uint8_t, std::string> I2C_PortError;
// Set by every I2C_WriteByte: true when the receiver pulled SDA low on the acknowledge clock.
extern bool I2C_Ack;
// The bytes I2C_WriteByte has written that no receiver acknowledged, counted from the start, so
// that a caller can tell from two readings whether a transaction was answered throughout.
extern uint64_t I2C_Nacks;

// Pause forwarded to DELAYUS.
void Delay_us(int32_t microseconds);

// Line primitives: one hardware call, then the 10 us step pause.
void SDA_Low();
void SDA_High();
void SCL_Low();
void SCL_High();
bool SDA_In();
bool SCL_In();

// Opens COM<port> and proves the interface by driving each wire low and high.
bool I2C_Init(uint8_t port);
// choice 0 searches COM1 then COM2, 1 or 2 checks that port; returns the passing port or 0.
uint8_t I2C_FindPort(uint8_t choice);

// Bus conditions and transfers.
void I2C_Start();
void I2C_Stop();
void I2C_Bit1();
void I2C_Bit0();
bool I2C_ReadBit();
void I2C_WriteByte(uint8_t value);
uint8_t I2C_ReadByteAck();
uint8_t I2C_ReadByteNack();

// One transaction: set control and analog output, then read the four inputs.
Sample4 PCF8591_Read4(uint8_t address, uint8_t control, uint8_t output);
