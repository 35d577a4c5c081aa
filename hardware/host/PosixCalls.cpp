/*
 * Builds a constexpr table of the real system calls and one mutable copy that every caller reaches
 * through Posix().
 */
#include "PosixCalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace hardware {

namespace {

// Captureless lambdas convert to plain function pointers, which lets the table be constexpr.
constexpr PosixCalls kReal{
    .stat = [](const char* path, struct stat* info) { return ::stat(path, info); },
    .open = [](const char* path, int flags) { return ::open(path, flags); },
    .close = [](int fd) { return ::close(fd); },
    .flock = [](int fd, int operation) { return ::flock(fd, operation); },
    .ioctl = [](int fd, unsigned long request,
                void* argument) { return ::ioctl(fd, request, argument); },
    .tcgetattr = [](int fd, termios* settings) { return ::tcgetattr(fd, settings); },
    .tcsetattr = [](int fd, int when,
                    const termios* settings) { return ::tcsetattr(fd, when, settings); },
    .create =
        [](const char* path, mode_t mode) {
          // O_EXCL makes this fail when the name exists, so an existing file is never overwritten.
          return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        },
    .write = [](int fd, const void* data, size_t size) { return ::write(fd, data, size); },
    .fdatasync = [](int fd) { return ::fdatasync(fd); },
    .ftruncate = [](int fd, off_t length) { return ::ftruncate(fd, length); },
};

}  // namespace

const PosixCalls& RealPosixCalls() {
  return kReal;
}

PosixCalls& Posix() {
  // Copied from the real table on first use; tests rewrite its entries, while RealPosixCalls keeps
  // the originals for restoring them.
  static PosixCalls in_use = RealPosixCalls();
  return in_use;
}

}  // namespace hardware
