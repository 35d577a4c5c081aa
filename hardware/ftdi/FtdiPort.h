// An FTDI chip as a port of its own: its handshake pins driven and read directly over USB in
// synchronous bit-bang mode, each line call one exchange of a byte and its sample. As a real
// serial port does, it lets go of a chip that is pulled out, reads low meanwhile, finds the
// chip again by its serial number once it is back, and clears the bus at every open.
//
// A chip stays claimed for its port when the port is closed: start-up checks a port twice,
// and handing the chip back to the kernel's driver in between would let another program at
// its tty. It is handed back when another device is opened on that port, or at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ClaimedChip.h"
#include "InputLag.h"
#include "LineDevice.h"
#include "ReadCost.h"
#include "Reconnect.h"

namespace hardware {

class FtdiPort : public LineDevice {
 public:
  // The chip with `serial` as COM<port>: the one held for a port already, else claimed now.
  // A chip that cannot be used gets one line on stderr and nullptr.
  static std::unique_ptr<FtdiPort> Open(int port, const std::string& serial);
  // The chip stays claimed, held for the port.
  ~FtdiPort() override;
  FtdiPort(const FtdiPort&) = delete;
  FtdiPort& operator=(const FtdiPort&) = delete;

  void SetDtr(bool high) override;
  void SetRts(bool high) override;
  int32_t Cts() override;
  int32_t Dcd() override;

 private:
  FtdiPort(int port, std::string serial);
  void Begin(std::unique_ptr<ClaimedChip> chip);
  void SetLine(bool& line, bool high);
  int32_t ReadLine(bool (FtdiPins::*high)(uint8_t) const);
  std::optional<uint8_t> Exchange(bool read);
  void LetGo(int error);
  bool Ready();
  std::optional<Refusal> OpenAgain();

  const int port_;
  const std::string serial_;
  const std::string name_;  // ftdi:<serial>
  std::unique_ptr<ClaimedChip> chip_;
  bool rts_high_ = true;
  bool dtr_high_ = true;
  CallTimes times_;
  LateInputs inputs_;
  Reconnect reconnect_;
};

// Hands the chip held for COM<port>, if there is one, back to the kernel's driver.
void HandBackChip(int port);
// Hands back every chip held.
void HandBackAllChips();

}  // namespace hardware
