#include "SerialPort.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "ConsoleCheck.h"
#include "PosixCalls.h"
#include "UsbAdapter.h"

namespace hardware {

namespace {

void Report(int port, const std::string& path, const std::string& what) {
  std::fprintf(stderr, "COM%d (%s): %s\n", port, path.c_str(), what.c_str());
}

std::string UseAnother(int port) {
  const std::string name = "HARDWARE_COM" + std::to_string(port);
  return "set " + name + "=/dev/ttyUSB0 (the port the interface is on) or " + name + "=sim";
}

const char* const kBusy = "busy, another program holds it; stop ModemManager or whatever holds it";

std::string WhyNotOpened(int error, int port) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "no such device; " + UseAnother(port);
    case EACCES:
    case EPERM:
      return "permission denied; add yourself to the dialout group and log in again";
    case EBUSY:
      return kBusy;
    default:
      return std::string(std::strerror(error)) + "; " + UseAnother(port);
  }
}

// Raw 9600 8N1. CLOCAL: DCD is a bus wire here, not a carrier. No flow control, else the
// kernel would drive RTS itself.
bool SetRaw9600(int fd) {
  termios settings{};
  if (Posix().tcgetattr(fd, &settings) != 0) return false;
  cfmakeraw(&settings);
  cfsetispeed(&settings, B9600);
  cfsetospeed(&settings, B9600);
  settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
  return Posix().tcsetattr(fd, TCSANOW, &settings) == 0;
}

// Closes the descriptor unless it is handed on.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0) Posix().close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<SerialPort> SerialPort::Open(int port, const std::string& path) {
  const auto refuse = [&](const std::string& why) {
    Report(port, path, why);
    return nullptr;
  };

  // Looked at by stat first: opening the console, even briefly, could already disturb it.
  struct stat device {};
  if (Posix().stat(path.c_str(), &device) != 0) return refuse(WhyNotOpened(errno, port));
  if (IsSystemConsole(device)) {
    return refuse("the system console, never driven; " + UseAnother(port));
  }

  // No controlling terminal, and no waiting for a carrier: DCD is our clock read-back.
  OpenFile file(Posix().open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return refuse(WhyNotOpened(errno, port));
  if (Posix().flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
    return refuse(errno == EWOULDBLOCK ? kBusy : WhyNotOpened(errno, port));
  }
  int lines = 0;
  if (Posix().ioctl(file.get(), TIOCMGET, &lines) != 0) {
    const bool no_modem_lines = errno == ENOTTY || errno == EINVAL;
    return refuse(no_modem_lines ? "not a serial port with modem lines; " + UseAnother(port)
                                 : WhyNotOpened(errno, port));
  }
  if (Posix().ioctl(file.get(), TIOCEXCL, nullptr) != 0 || !SetRaw9600(file.get())) {
    return refuse("cannot be set to raw 9600 8N1 (" + std::string(std::strerror(errno)) + "); " +
                  UseAnother(port));
  }
  if (IsUsbAdapter(device.st_rdev)) {
    Report(port, path,
           "a USB serial adapter; such adapters report CTS and DCD late, so the bus may read "
           "stale bits");
  }
  return std::unique_ptr<SerialPort>(new SerialPort(port, path, file.release()));
}

SerialPort::SerialPort(int port, std::string path, int fd)
    : port_(port), path_(std::move(path)), fd_(fd) {}

SerialPort::~SerialPort() {
  Posix().close(fd_);
}

void SerialPort::SetDtr(bool high) {
  SetLine(TIOCM_DTR, high);
}

void SerialPort::SetRts(bool high) {
  SetLine(TIOCM_RTS, high);
}

int32_t SerialPort::Cts() {
  return ReadLine(TIOCM_CTS);
}

int32_t SerialPort::Dcd() {
  return ReadLine(TIOCM_CAR);
}

void SerialPort::SetLine(int line, bool high) {
  if (Posix().ioctl(fd_, high ? TIOCMBIS : TIOCMBIC, &line) != 0) NoteFailure();
}

int32_t SerialPort::ReadLine(int line) {
  int lines = 0;
  if (Posix().ioctl(fd_, TIOCMGET, &lines) != 0) {
    NoteFailure();
    return 0;
  }
  return (lines & line) != 0 ? 1 : 0;
}

// A pulled adapter fails every call from then on; one line says so, not thousands.
void SerialPort::NoteFailure() {
  if (failed_) return;
  failed_ = true;
  const int error = errno;
  Report(port_, path_,
         "stopped answering (" + std::string(std::strerror(error)) +
             "); its lines read low until it is opened again once the device is back");
}

}  // namespace hardware
