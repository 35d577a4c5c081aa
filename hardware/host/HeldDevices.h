// The devices that ports keep claimed while they are closed (an FTDI chip today): start-up
// checks a port twice, and handing a chip back to the kernel's driver in between would let
// another program at its tty. One held for a port is handed back when another device is opened
// there, or at the end. Only the bus thread reaches them.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace hardware {

class HeldDevice {
 public:
  // Closes the device as it is.
  virtual ~HeldDevice() = default;
  // Gives the device back to the system, its lines idle; what failed is said once for
  // COM<port>.
  virtual void HandBack(int port) = 0;
  // What the port map calls it: "ftdi:<serial>".
  virtual const std::string& Name() const = 0;
};

class HeldDevices {
 public:
  HeldDevices() = default;
  // Every device still held is handed back.
  ~HeldDevices();
  HeldDevices(const HeldDevices&) = delete;
  HeldDevices& operator=(const HeldDevices&) = delete;

  // The device held under `name`, for whichever port, taken out; nullptr when none is.
  std::unique_ptr<HeldDevice> Take(const std::string& name);
  // Keeps `device` for COM<port>, handing back the one held for it before.
  void Hold(int port, std::unique_ptr<HeldDevice> device);
  // Hands the device held for COM<port>, if there is one, back.
  void HandBack(int port);
  void HandBackAll();

 private:
  std::map<int, std::unique_ptr<HeldDevice>> held_;
};

}  // namespace hardware
