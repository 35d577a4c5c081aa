// A real serial port's handshake lines, one system call per line operation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "HardwareSeam.h"

namespace hardware {

class SerialPort : public LineDevice {
 public:
  // Opens `path` as COM<port>: exclusive, raw 9600 8N1, no flow control. A device that
  // cannot be used gets one line on stderr (what, why, what to do) and nullptr.
  static std::unique_ptr<SerialPort> Open(int port, const std::string& path);
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  void SetDtr(bool high) override;
  void SetRts(bool high) override;
  // 1 for a high line, 0 for low or a port that no longer answers.
  int32_t Cts() override;
  int32_t Dcd() override;

 private:
  SerialPort(int port, std::string path, int fd);
  void SetLine(int line, bool high);
  int32_t ReadLine(int line);
  void NoteFailure();

  int port_;
  std::string path_;
  int fd_;
  bool failed_ = false;
};

}  // namespace hardware
