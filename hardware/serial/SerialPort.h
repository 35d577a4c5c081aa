// A real serial port's handshake lines, one system call per line operation. When its device
// goes away (a USB adapter pulled out), the port lets go of it at once and reads low, and
// opens the same path again by itself once the device is back. On a port that reports its
// inputs late, each read first waits until they show the last line change. Every open, the
// first and each reopen, clears the bus before it is used.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CheckedOpen.h"
#include "InputLag.h"
#include "LineDevice.h"
#include "ReadCost.h"
#include "Reconnect.h"

namespace hardware {

class SerialPort : public LineDevice {
 public:
  // Opens `path` as COM<port> through the checked open. A device that cannot be used gets
  // one line on stderr (what, why, what to do) and nullptr.
  static std::unique_ptr<SerialPort> Open(int port, const std::string& path);
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  void SetDtr(bool high) override;
  void SetRts(bool high) override;
  // 1 for a high line, 0 for low or a port whose device is gone.
  int32_t Cts() override;
  int32_t Dcd() override;
  bool HoldsDevice() const override { return fd_ >= 0; }

 private:
  SerialPort(int port, std::string path);
  void Begin(const OpenResult& opened);
  void SetLine(int line, bool high);
  int32_t ReadLine(int line);
  bool LineIoctl(unsigned long request, int* bits);
  int TimedIoctl(unsigned long request, int* bits);
  void Failed(int error);
  void LetGo(int error);
  bool Ready();
  std::optional<Refusal> OpenAgain();

  const int port_;
  const std::string path_;
  int fd_ = -1;
  dev_t device_ = 0;
  std::string notes_key_;
  bool usb_ = false;
  bool failed_ = false;
  // The line calls of an open, the lag measurement's and the bus clear's, are timed.
  CallTimes times_;
  LateInputs inputs_;
  Reconnect reconnect_;
};

}  // namespace hardware
