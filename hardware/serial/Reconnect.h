// How a port whose device can go away gets it back, the real serial port and the FTDI chip
// alike. The port lets go of the device at once and says so; from then on it tries the same
// name again at most four times a second, and only between two transactions. A device found
// again that says "permission denied" or "busy" is not back yet for a while, as udev and
// ModemManager take it first; one that still cannot be used after that is said once. A device
// that fails again right after each open is said once and tried less and less often, and
// "back" waits until an open lasts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ReportKinds.h"

namespace hardware {

// Why an attempt to open the device again did not open it.
struct Refusal {
  int error = 0;           // the system's error, 0 for a refusal of our own
  report::OpenReason why;  // what is wrong
  bool gone = false;       // the device is not there (yet)
};

class Reconnect {
 public:
  Reconnect(int port, std::string path);

  // Every open that succeeded, the first and each later one, begins to use the device.
  void Opened();
  // The device failed and the port has let go of it; `lost` is what to say.
  void LetGo(const report::Lost& lost);
  // Before every line call: true when the device may be used. A port whose device is gone
  // calls `open_again` when it is time; that opens the device and begins to use it, and
  // returns nothing or why it could not be opened.
  bool Ready(bool open, const std::function<std::optional<Refusal>()>& open_again);

 private:
  void FailsAgain(int error);
  void SayBackOnceItStays();
  bool TryToComeBack(const std::function<std::optional<Refusal>()>& open_again);
  void Refused(const Refusal& refusal, int64_t now);

  const int port_;
  const std::string path_;
  // When the device was last opened, and whether that was a reopen after a loss.
  int64_t opened_at_us_ = 0;
  bool reopened_ = false;
  uint64_t losses_ = 0;
  // While the device is gone, on the library clock.
  int64_t last_call_us_ = 0;
  int64_t next_attempt_us_ = 0;
  int64_t retry_interval_us_ = 0;
  // The first attempt that found the device again, or -1.
  int64_t found_at_us_ = -1;
  bool refusal_reported_ = false;
  // The device failed again right after an open: lost and back are not said each time, and
  // "back" waits until an open has lasted.
  bool quiet_ = false;
  bool back_pending_ = false;
};

}  // namespace hardware
