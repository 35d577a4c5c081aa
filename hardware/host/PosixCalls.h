// The system calls of the real serial port, behind a table that tests may rewrite to inject
// failures or count calls. Everything in the port code calls through Posix().
#pragma once

#include <sys/stat.h>
#include <termios.h>

namespace hardware {

struct PosixCalls {
  int (*stat)(const char* path, struct stat* info);
  int (*open)(const char* path, int flags);
  int (*close)(int fd);
  int (*flock)(int fd, int operation);
  int (*ioctl)(int fd, unsigned long request, void* argument);
  int (*tcgetattr)(int fd, termios* settings);
  int (*tcsetattr)(int fd, int when, const termios* settings);
};

// The table in use; it starts out as RealPosixCalls().
PosixCalls& Posix();
const PosixCalls& RealPosixCalls();

}  // namespace hardware
