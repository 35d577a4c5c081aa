// The seven calls through which the bus reaches a serial port's handshake lines.
// Every argument and result is 32 bits wide. The lines act on the port opened last.
#pragma once

#include <cstdint>

// Opens the port named by a mode text such as "COM1,9600,8,n,1" and closes the one
// opened before, also when the new one cannot be opened. Returns 1 when the port is open.
int32_t OPENCOM(const char* mode);

// Output lines: 1 releases the bus wire (high), 0 pulls it low.
int32_t DTR(int32_t level);
int32_t RTS(int32_t level);

// Input lines: 1 for a high wire, 0 for low or a port that cannot be read.
int32_t CTS();
int32_t DCD();

// Block the caller for at least the given time.
int32_t DELAY(int32_t milliseconds);
int32_t DELAYUS(int32_t microseconds);
