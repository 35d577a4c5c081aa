// The real port's system calls, counted and failed on demand. With `modem` set, the modem-line
// ioctls answer like a serial port whose interface loops DTR to CTS and RTS to DCD; every other
// call goes to the real system (on a pty).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace fake {

struct SystemCalls {
  std::map<std::string, int> count;
  std::map<std::string, int> fail_with;  // call name -> errno
  bool modem = false;
  int lines = 0;
  int open_flags = 0;
  struct Ioctl {
    unsigned long request;
    int bits;
    bool operator==(const Ioctl&) const = default;
  };
  std::vector<Ioctl> ioctls;

  // An adapter pulled out: every call on a descriptor open now fails with EIO from here on;
  // a later open gets a working one, as when the device is back.
  void PullOut() { pulled = open; }
  std::set<int> open;
  std::set<int> pulled;
};

// Puts the fake calls in place of the real ones until Restore.
void InstallSystemCalls(SystemCalls& calls);
void RestoreSystemCalls();

}  // namespace fake
