// A real serial port's handshake lines, one system call per line operation. When its device
// goes away (a USB adapter pulled out), the port lets go of it at once and reads low, and
// opens the same path again by itself once the device is back. On a port that reports its
// inputs late, each read first waits until they show the last line change. Every open, the
// first and each reopen, clears the bus before it is used.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CheckedOpen.h"
#include "LineDevice.h"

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

 private:
  // The line calls of an open, the lag measurement's and the bus clear's, are timed: writes
  // and reads apart, up to this many of each.
  static constexpr size_t kTimedCallsEach = 16;

  SerialPort(int port, std::string path);
  void Begin(const OpenResult& opened);
  void MeasureInputLag();
  void ClearTheBus();
  void NoteReadCost();
  void WaitForTheInputs();
  void SetLine(int line, bool high);
  int32_t ReadLine(int line);
  bool LineIoctl(unsigned long request, int* bits);
  int TimedIoctl(unsigned long request, int* bits);
  void Failed(int error);
  void LetGo(int error);
  void FailsAgain(int error);
  bool Ready();
  void SayBackOnceItStays();
  bool TryToComeBack();
  void Refused(const OpenResult& opened, int64_t now);

  const int port_;
  const std::string path_;
  int fd_ = -1;
  dev_t device_ = 0;
  std::string notes_key_;
  bool usb_ = false;
  bool failed_ = false;
  bool timing_ = false;
  std::vector<int64_t> write_us_;
  std::vector<int64_t> read_us_;
  // On a port that reports its inputs late: how late, and how long after a line change a
  // read must wait.
  int64_t lag_us_ = 0;
  int64_t settle_us_ = 0;
  int64_t last_change_us_ = 0;
  // When the port was last opened, and whether that was a reopen after a loss.
  int64_t opened_at_us_ = 0;
  bool reopened_ = false;
  // While the device is gone, on the library clock.
  int64_t last_call_us_ = 0;
  int64_t next_attempt_us_ = 0;
  int64_t retry_interval_us_ = 0;
  // The first attempt that found the node again, or -1.
  int64_t node_found_at_us_ = -1;
  bool refusal_reported_ = false;
  // The device failed again right after an open: lost and back are not said each time, and
  // "back" waits until an open has lasted.
  bool quiet_ = false;
  bool back_pending_ = false;
};

}  // namespace hardware
