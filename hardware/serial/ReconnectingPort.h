// A port on a device that can go away and come back, the real serial port and the FTDI chip
// alike. Every line call first asks whether the device may be used (Reconnect): one that is
// gone reaches nothing and reads low, and is opened again by itself once it is back, between
// two transactions. A write tells the wait for late inputs, a read first waits for them. Every
// open, the first and each one after the device came back, runs the opening's lag measurement
// and bus clear before the bus uses it. Each kind of device gives only what differs: its open,
// its line calls, its batch, how it lets go of a device that failed, and its hand-back, which
// is its destructor's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "InputLag.h"
#include "LineDevice.h"
#include "Reconnect.h"

namespace hardware {

class ReconnectingPort : public LineDevice {
 public:
  void SetDtr(bool high) final { SetLine(Line::kDtr, high); }
  void SetRts(bool high) final { SetLine(Line::kRts, high); }
  // 1 for a high line, 0 for low or a port whose device is gone.
  int32_t Cts() final { return ReadLine(Line::kCts); }
  int32_t Dcd() final { return ReadLine(Line::kDcd); }
  bool HoldsDevice() const final { return IsOpen(); }

 protected:
  enum class Line : uint8_t { kRts, kDtr, kCts, kDcd };

  // COM<port> on the device its lines call `name`: the path, or ftdi:<serial>.
  ReconnectingPort(int port, std::string name);

  // Every open that succeeded begins to use the device here: the opening's lines, with the
  // device's notes kept under `notes_key`.
  void Opened(const std::string& notes_key);
  // The device failed: the kind lets go of it, and the port looks for it again; `lost` is what
  // to say.
  void LetGo(const report::Lost& lost);
  // Whether the device may be used now; one that is gone is opened again when it is time.
  bool Ready();

  const int port_;
  const std::string name_;
  LateInputs inputs_;

 private:
  virtual bool IsOpen() const = 0;
  // Opens the device again and begins to use it (Opened), or says why it could not.
  virtual std::optional<Refusal> OpenAgain() = 0;
  // One line call on the open device. A call that fails counts as one that reached no device,
  // and the kind lets go of a device that went away.
  virtual void Write(Line line, bool high) = 0;
  virtual bool Read(Line line) = 0;
  // Gives up the device that failed, at once.
  virtual void Release() = 0;
  // A line call that a batch in the making takes instead of the device, with its result (0 for
  // a write); nothing when no batch runs.
  virtual std::optional<int32_t> Batched(Line /*line*/, bool /*high*/) { return std::nullopt; }

  void SetLine(Line line, bool high);
  int32_t ReadLine(Line line);

  Reconnect reconnect_;
};

}  // namespace hardware
