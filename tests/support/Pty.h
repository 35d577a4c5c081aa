// A pseudo-terminal for the life of the object: the real port code opens its slave side.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace fake {

class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) slave_ = ptsname(master_);
  }
  ~Pty() {
    if (master_ >= 0) close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // Empty when no pty could be had.
  const std::string& SlavePath() const { return slave_; }
  int Master() const { return master_; }

 private:
  int master_ = -1;
  std::string slave_;
};

}  // namespace fake
