// The system calls of the real serial port and of the running sweep's journal, behind a table
// that tests may rewrite to inject failures or count calls. Everything in the port code and
// the journal calls through Posix().
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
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
  // A new file, open for writing, failing with EEXIST when the name is taken.
  int (*create)(const char* path, mode_t mode);
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*fdatasync)(int fd);
  int (*ftruncate)(int fd, off_t length);
};

// The table in use; it starts out as RealPosixCalls().
PosixCalls& Posix();
const PosixCalls& RealPosixCalls();

}  // namespace hardware
