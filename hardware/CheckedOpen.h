// The checked open of a real serial port, the same at the first open and at every reopen:
// the console guard, exclusive use, raw line settings. A port that fails a check is left as
// it was found: no lock kept, not exclusive, settings and lines untouched.
#pragma once

#include <sys/types.h>

#include <string>

namespace hardware {

struct OpenResult {
  int fd = -1;        // set up for the bus, or -1
  dev_t device = 0;   // the device the descriptor reaches, when open
  std::string why;    // when not open: what is wrong and what to do
  bool gone = false;  // when not open: the device is not there (yet)
};

// Opens `path` as COM<port>: exclusive, raw 9600 8N1, no flow control, HUPCL off.
OpenResult OpenChecked(int port, const std::string& path);

// The errors of a device that went away: a pulled USB adapter, a hung-up line.
bool IsHangUp(int error);

}  // namespace hardware
