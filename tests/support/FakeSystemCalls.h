// The real port's system calls, counted and failed on demand. With `modem` set, the modem-line
// ioctls answer like a serial port whose interface loops DTR to CTS and RTS to DCD, the line
// settings start with HUPCL set, and every open raises DTR and RTS, as a serial port's do;
// every other call goes to the real system (on a pty).
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "HardwareSeam.h"

namespace fake {

// Held by every fake call while it counts or reads the table below, and by PullOut and PlugIn:
// the bus thread makes the line calls while the window's thread looks at device nodes.
std::mutex& SystemCallsMutex();

struct SystemCalls {
  std::map<std::string, int> count;
  // A call ("open", "ioctl", ...) or an ioctl request ("TIOCEXCL", "TIOCGDEV") -> errno.
  std::map<std::string, int> fail_with;
  bool modem = false;
  int lines = 0;
  int open_flags = 0;
  struct Ioctl {
    unsigned long request;
    int bits;
    bool operator==(const Ioctl&) const = default;
  };
  std::vector<Ioctl> ioctls;
  // The line settings that tcsetattr accepted.
  std::vector<termios> settings_written;
  // What stat reports as the device number of a path, in place of the real one.
  std::map<std::string, dev_t> node_device;
  // What TIOCGDEV answers, in place of the real device.
  std::optional<dev_t> tty_device;
  // With wires, the modem lines drive and read these instead of looping back: a board
  // behind fake::LateLines makes a port that is slow or reports late.
  hardware::LineDevice* wires = nullptr;
  // A disk that fills up: writes put in at most this many more bytes, a write that meets the
  // end returns what it put in, and the next fails with ENOSPC.
  std::optional<size_t> write_room;

  // An adapter pulled out: every call on a descriptor open now fails with `error` from here
  // on, and its node is gone until PlugIn; a later open gets a working descriptor.
  void PullOut(int error = EIO) {
    std::lock_guard lock(SystemCallsMutex());
    pulled = open;
    pulled_error = error;
    fail_with["stat"] = ENOENT;
  }
  void PlugIn() {
    std::lock_guard lock(SystemCallsMutex());
    fail_with.erase("stat");
  }
  std::set<int> open;
  std::set<int> pulled;
  int pulled_error = EIO;
};

// Puts the fake calls in place of the real ones until Restore.
void InstallSystemCalls(SystemCalls& calls);
void RestoreSystemCalls();

}  // namespace fake
