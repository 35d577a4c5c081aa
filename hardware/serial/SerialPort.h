// A real serial port's handshake lines, one system call per line operation, on a device that
// can go away and come back (ReconnectingPort): a USB adapter pulled out is let go of at once,
// and the same path is opened again once it is back.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CheckedOpen.h"
#include "ReadCost.h"
#include "Reconnect.h"
#include "ReconnectingPort.h"

namespace hardware {

class SerialPort : public ReconnectingPort {
 public:
  // Opens `path` as COM<port> through the checked open. A device that cannot be used gets
  // one line on stderr (what, why, what to do) and nullptr.
  static std::unique_ptr<SerialPort> Open(int port, const std::string& path);
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

 private:
  SerialPort(int port, std::string path);
  void Begin(const OpenResult& opened);
  bool IsOpen() const override { return fd_ >= 0; }
  std::optional<Refusal> OpenAgain() override;
  void Write(Line line, bool high) override;
  bool Read(Line line) override;
  void Release() override;
  static int Bit(Line line);
  bool LineIoctl(unsigned long request, int* bits);
  int TimedIoctl(unsigned long request, int* bits);
  void Failed(int error);

  int fd_ = -1;
  dev_t device_ = 0;
  std::string notes_key_;
  bool usb_ = false;
  bool failed_ = false;
  // The line calls of an open, the lag measurement's and the bus clear's, are timed.
  CallTimes times_;
};

}  // namespace hardware
