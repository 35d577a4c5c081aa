// The checked open of a real serial port, the same at the first open and at every reopen:
// the console guard, exclusive use, raw line settings.
//
// What an open leaves behind: the kernel raises DTR and RTS at every open of a port whose
// speed is not zero, before any of this runs, so a port that is opened at all has both bus
// wires released. A port refused before it is opened (missing, the console, a virtual
// console) is not touched. One refused after it is opened keeps no lock and is not left
// exclusive; where its settings can be written, HUPCL is cleared before it is closed, so
// that the close does not pull the wires low again; nothing else of its settings changes.
#pragma once

#include <sys/types.h>

#include <string>

#include "ReportKinds.h"

namespace hardware {

struct OpenResult {
  int fd = -1;             // set up for the bus, or -1
  dev_t device = 0;        // the device the descriptor reaches, when open
  report::OpenReason why;  // when not open: what is wrong
  int error = 0;           // when not open: the system's error, 0 for a refusal of our own
  bool gone = false;       // when not open: the device is not there (yet)
};

// Opens `path` for a port: exclusive, raw 9600 8N1, no flow control, HUPCL off.
OpenResult OpenChecked(const std::string& path);

// The errors some USB serial drivers pass up through the line calls while an adapter is
// being torn down; an adapter that is still there may give EPIPE and ETIMEDOUT too.
bool IsUsbTransferError(int error);

// The errors of a device that went away: a pulled USB adapter, a hung-up line, and the USB
// transfer errors above.
bool IsHangUp(int error);

}  // namespace hardware
