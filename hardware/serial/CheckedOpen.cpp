#include "CheckedOpen.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "ConsoleCheck.h"
#include "PosixCalls.h"

namespace hardware {

namespace {

// /dev/ttyS<n>: a native UART's node, which exists whether or not a UART is behind it.
bool IsNativeUartNode(dev_t node) {
  return major(node) == 4 && minor(node) >= 64;
}

report::OpenReason WhyNotOpened(int error, dev_t node) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return report::NoSuchDevice{};
    case EACCES:
    case EPERM:
      return report::NoPermission{};
    case EBUSY:
      return report::Busy{};
    case EIO:
      if (IsNativeUartNode(node)) return report::NoUart{};
      [[fallthrough]];
    default:
      return report::OpenFailed{.error = error};
  }
}

// Raw 9600 8N1. CLOCAL: DCD is a bus wire here, not a carrier. No flow control, else the
// kernel would drive RTS itself. No HUPCL, else every last close, the program's end included,
// would pull both bus wires low at once and leave them there.
void MakeRaw9600(termios& settings) {
  cfmakeraw(&settings);
  cfsetispeed(&settings, B9600);
  cfsetospeed(&settings, B9600);
  settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
}

// The device a descriptor reaches, which for /dev/tty or /dev/console is another one than
// the node names. Terminals that cannot say fall back to the node's own number.
std::optional<dev_t> DeviceBehind(int fd, dev_t node) {
  unsigned int encoded = 0;
  if (Posix().ioctl(fd, TIOCGDEV, &encoded) != 0) {
    if (errno == ENOTTY || errno == EINVAL) return node;
    return std::nullopt;
  }
  // The kernel's 32-bit encoding: minor bits 0-7 and 20-31, major bits 8-19.
  return makedev((encoded >> 8) & 0xfff, (encoded & 0xff) | ((encoded >> 12) & 0xfff00));
}

// A port refused after it was opened keeps no HUPCL, where its settings can be written: else
// closing it would pull both bus wires low, on every retry.
void ClearHangUp(int fd) {
  termios settings{};
  if (Posix().tcgetattr(fd, &settings) != 0 || (settings.c_cflag & HUPCL) == 0) return;
  settings.c_cflag &= ~HUPCL;
  Posix().tcsetattr(fd, TCSANOW, &settings);
}

// Closes the descriptor unless it is handed on, and ends exclusive use first.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() {
    if (fd_ < 0) return;
    if (exclusive_) Posix().ioctl(fd_, TIOCNXCL, nullptr);
    Posix().close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int get() const { return fd_; }
  void MadeExclusive() { exclusive_ = true; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
  bool exclusive_ = false;
};

}  // namespace

bool IsUsbTransferError(int error) {
  return error == EPROTO || error == ETIMEDOUT || error == EPIPE || error == ESHUTDOWN;
}

bool IsHangUp(int error) {
  return error == EIO || error == ENXIO || error == ENODEV || IsUsbTransferError(error);
}

OpenResult OpenChecked(const std::string& path) {
  const auto refuse = [](report::OpenReason why, int error = 0) {
    OpenResult result;
    result.why = std::move(why);
    result.error = error;
    result.gone = error == ENOENT || IsHangUp(error);
    return result;
  };
  const auto failed = [&](int error, dev_t node) {
    return refuse(WhyNotOpened(error, node), error);
  };

  // Looked at by stat first: opening the console, even briefly, could already disturb it.
  struct stat node {};
  if (Posix().stat(path.c_str(), &node) != 0) return failed(errno, 0);
  if (S_ISCHR(node.st_mode)) {
    if (const std::optional<report::NeverDriven> never = WhyNeverDriven(node.st_rdev)) {
      return refuse(*never);
    }
  }

  // No controlling terminal, and no waiting for a carrier: DCD is our clock read-back.
  OpenFile file(Posix().open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return failed(errno, node.st_rdev);
  const std::optional<dev_t> device = DeviceBehind(file.get(), node.st_rdev);
  if (!device) return failed(errno, node.st_rdev);
  if (const std::optional<report::NeverDriven> never = WhyNeverDriven(*device)) {
    return refuse(*never);
  }

  // Right after that check, so that no other program slips in while the port is set up.
  if (Posix().ioctl(file.get(), TIOCEXCL, nullptr) != 0) {
    const int error = errno;
    return refuse(report::NotExclusive{.error = error}, error);
  }
  file.MadeExclusive();
  if (Posix().flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? refuse(report::Busy{}, EBUSY) : failed(errno, node.st_rdev);
  }
  int lines = 0;
  if (Posix().ioctl(file.get(), TIOCMGET, &lines) != 0) {
    if (errno == ENOTTY || errno == EINVAL) {
      ClearHangUp(file.get());
      return refuse(report::NoModemLines{});
    }
    return failed(errno, node.st_rdev);
  }
  termios settings{};
  if (Posix().tcgetattr(file.get(), &settings) != 0) {
    const int error = errno;
    return refuse(report::NotRaw{.error = error}, error);
  }
  MakeRaw9600(settings);
  if (Posix().tcsetattr(file.get(), TCSANOW, &settings) != 0) {
    const int error = errno;
    ClearHangUp(file.get());
    return refuse(report::NotRaw{.error = error}, error);
  }
  OpenResult opened;
  opened.fd = file.release();
  opened.device = *device;
  return opened;
}

}  // namespace hardware
