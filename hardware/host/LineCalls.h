// How many line calls reached no device: made with no port open, on a port whose device is
// gone, or an ioctl that failed. Such a call writes nothing and reads low, which on SDA looks
// like an acknowledge; two readings of this count tell whether every call between them reached
// the lines. Counted on the thread that makes the line calls.
#pragma once

#include <cstdint>

namespace hardware {

void NoteUnreachedLineCall();
uint64_t UnreachedLineCalls();

}  // namespace hardware
