#include "FakeSystemCalls.h"

#include <sys/ioctl.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>

#include "PosixCalls.h"

namespace fake {

namespace {

SystemCalls* calls = nullptr;

const hardware::PosixCalls& Real() {
  return hardware::RealPosixCalls();
}

bool Injected(const std::string& name) {
  const auto injected = calls->fail_with.find(name);
  if (injected == calls->fail_with.end()) return false;
  errno = injected->second;
  return true;
}

bool Fails(const char* name) {
  ++calls->count[name];
  return Injected(name);
}

bool Pulled(int fd) {
  if (calls->pulled.count(fd) == 0) return false;
  errno = calls->pulled_error;
  return true;
}

std::string RequestName(unsigned long request) {
  switch (request) {
    case TIOCEXCL:
      return "TIOCEXCL";
    case TIOCNXCL:
      return "TIOCNXCL";
    case TIOCGDEV:
      return "TIOCGDEV";
    case TIOCMGET:
      return "TIOCMGET";
    case TIOCMBIS:
      return "TIOCMBIS";
    case TIOCMBIC:
      return "TIOCMBIC";
    default:
      return "";
  }
}

// How the kernel hands a device number to TIOCGDEV.
unsigned int KernelEncoding(dev_t device) {
  const unsigned int kind = major(device);
  const unsigned int number = minor(device);
  return (number & 0xff) | (kind << 8) | ((number & ~0xffu) << 12);
}

int Ioctl(int fd, unsigned long request, void* argument) {
  std::lock_guard lock(SystemCallsMutex());
  const bool modem_line = request == TIOCMGET || request == TIOCMBIS || request == TIOCMBIC;
  calls->ioctls.push_back({request, modem_line ? *static_cast<int*>(argument) : 0});
  if (Fails("ioctl") || Injected(RequestName(request)) || Pulled(fd)) return -1;
  if (request == TIOCGDEV && calls->tty_device) {
    *static_cast<unsigned int*>(argument) = KernelEncoding(*calls->tty_device);
    return 0;
  }
  if (!calls->modem || !modem_line) return Real().ioctl(fd, request, argument);
  int& bits = *static_cast<int*>(argument);
  if (request == TIOCMBIS) calls->lines |= bits;
  if (request == TIOCMBIC) calls->lines &= ~bits;
  if (calls->wires != nullptr) {
    if (request == TIOCMGET) {
      bits = calls->lines & (TIOCM_DTR | TIOCM_RTS);
      if (calls->wires->Cts() > 0) bits |= TIOCM_CTS;
      if (calls->wires->Dcd() > 0) bits |= TIOCM_CAR;
    } else {
      if (bits & TIOCM_DTR) calls->wires->SetDtr(request == TIOCMBIS);
      if (bits & TIOCM_RTS) calls->wires->SetRts(request == TIOCMBIS);
    }
    return 0;
  }
  bits = calls->lines;
  if (calls->lines & TIOCM_DTR) bits |= TIOCM_CTS;
  if (calls->lines & TIOCM_RTS) bits |= TIOCM_CAR;
  return 0;
}

// What the kernel does at every open of a port whose speed is not zero.
void RaiseDtrAndRts() {
  calls->lines |= TIOCM_DTR | TIOCM_RTS;
  if (calls->wires != nullptr) {
    calls->wires->SetDtr(true);
    calls->wires->SetRts(true);
  }
}

int Stat(const char* path, struct stat* info) {
  std::lock_guard lock(SystemCallsMutex());
  if (Fails("stat")) return -1;
  if (Real().stat(path, info) != 0) return -1;
  const auto faked = calls->node_device.find(path);
  if (faked != calls->node_device.end()) info->st_rdev = faked->second;
  return 0;
}

int GetSettings(int fd, termios* settings) {
  std::lock_guard lock(SystemCallsMutex());
  if (Fails("tcgetattr") || Pulled(fd) || Real().tcgetattr(fd, settings) != 0) return -1;
  if (calls->modem) settings->c_cflag |= HUPCL;
  return 0;
}

int SetSettings(int fd, int when, const termios* settings) {
  std::lock_guard lock(SystemCallsMutex());
  if (Fails("tcsetattr") || Pulled(fd) || Real().tcsetattr(fd, when, settings) != 0) return -1;
  calls->settings_written.push_back(*settings);
  return 0;
}

ssize_t Write(int fd, const void* data, size_t size) {
  std::lock_guard lock(SystemCallsMutex());
  if (Fails("write")) return -1;
  if (calls->write_room) {
    size = std::min(size, *calls->write_room);
    if (size == 0) {
      errno = ENOSPC;
      return -1;
    }
  }
  const ssize_t written = Real().write(fd, data, size);
  if (written > 0 && calls->write_room) *calls->write_room -= static_cast<size_t>(written);
  return written;
}

const hardware::PosixCalls kFakeCalls{
    .stat = Stat,
    .open =
        [](const char* path, int flags) {
          std::lock_guard lock(SystemCallsMutex());
          calls->open_flags = flags;
          if (Fails("open")) return -1;
          const int fd = Real().open(path, flags);
          if (fd >= 0) {
            calls->open.insert(fd);
            calls->pulled.erase(fd);
            if (calls->modem) RaiseDtrAndRts();
          }
          return fd;
        },
    .close =
        [](int fd) {
          std::lock_guard lock(SystemCallsMutex());
          calls->open.erase(fd);
          return Fails("close") ? -1 : Real().close(fd);
        },
    .flock =
        [](int fd, int operation) {
          std::lock_guard lock(SystemCallsMutex());
          return Fails("flock") ? -1 : Real().flock(fd, operation);
        },
    .ioctl = Ioctl,
    .tcgetattr = GetSettings,
    .tcsetattr = SetSettings,
    .create =
        [](const char* path, mode_t mode) {
          std::lock_guard lock(SystemCallsMutex());
          return Fails("create") ? -1 : Real().create(path, mode);
        },
    .write = Write,
    .fdatasync =
        [](int fd) {
          std::lock_guard lock(SystemCallsMutex());
          return Fails("fdatasync") ? -1 : Real().fdatasync(fd);
        },
    .ftruncate =
        [](int fd, off_t length) {
          std::lock_guard lock(SystemCallsMutex());
          return Fails("ftruncate") ? -1 : Real().ftruncate(fd, length);
        },
};

}  // namespace

std::mutex& SystemCallsMutex() {
  static std::mutex mutex;
  return mutex;
}

void InstallSystemCalls(SystemCalls& installed) {
  calls = &installed;
  hardware::Posix() = kFakeCalls;
}

void RestoreSystemCalls() {
  hardware::Posix() = hardware::RealPosixCalls();
  calls = nullptr;
}

}  // namespace fake
