#include "FakeSystemCalls.h"

#include <sys/ioctl.h>

#include <cerrno>

#include "PosixCalls.h"

namespace fake {

namespace {

SystemCalls* calls = nullptr;

const hardware::PosixCalls& Real() {
  return hardware::RealPosixCalls();
}

bool Fails(const char* name) {
  ++calls->count[name];
  const auto injected = calls->fail_with.find(name);
  if (injected == calls->fail_with.end()) return false;
  errno = injected->second;
  return true;
}

bool Pulled(int fd) {
  if (calls->pulled.count(fd) == 0) return false;
  errno = EIO;
  return true;
}

int Ioctl(int fd, unsigned long request, void* argument) {
  const bool modem_line = request == TIOCMGET || request == TIOCMBIS || request == TIOCMBIC;
  calls->ioctls.push_back({request, modem_line ? *static_cast<int*>(argument) : 0});
  if (Fails("ioctl") || Pulled(fd)) return -1;
  if (!calls->modem || !modem_line) return Real().ioctl(fd, request, argument);
  int& bits = *static_cast<int*>(argument);
  if (request == TIOCMBIS) calls->lines |= bits;
  if (request == TIOCMBIC) calls->lines &= ~bits;
  bits = calls->lines;
  if (calls->lines & TIOCM_DTR) bits |= TIOCM_CTS;
  if (calls->lines & TIOCM_RTS) bits |= TIOCM_CAR;
  return 0;
}

const hardware::PosixCalls kFakeCalls{
    .stat = [](const char* path,
               struct stat* info) { return Fails("stat") ? -1 : Real().stat(path, info); },
    .open =
        [](const char* path, int flags) {
          calls->open_flags = flags;
          if (Fails("open")) return -1;
          const int fd = Real().open(path, flags);
          if (fd >= 0) {
            calls->open.insert(fd);
            calls->pulled.erase(fd);
          }
          return fd;
        },
    .close =
        [](int fd) {
          calls->open.erase(fd);
          return Fails("close") ? -1 : Real().close(fd);
        },
    .flock = [](int fd,
                int operation) { return Fails("flock") ? -1 : Real().flock(fd, operation); },
    .ioctl = Ioctl,
    .tcgetattr =
        [](int fd, termios* settings) {
          return Fails("tcgetattr") ? -1 : Real().tcgetattr(fd, settings);
        },
    .tcsetattr =
        [](int fd, int when, const termios* settings) {
          return Fails("tcsetattr") ? -1 : Real().tcsetattr(fd, when, settings);
        },
};

}  // namespace

void InstallSystemCalls(SystemCalls& installed) {
  calls = &installed;
  hardware::Posix() = kFakeCalls;
}

void RestoreSystemCalls() {
  hardware::Posix() = hardware::RealPosixCalls();
  calls = nullptr;
}

}  // namespace fake
