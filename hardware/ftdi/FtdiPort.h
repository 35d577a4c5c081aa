// An FTDI chip as a port of its own: its handshake pins driven and read directly over USB in
// synchronous bit-bang mode. Each line call is one exchange of a byte and its sample, but a
// converter read runs as one batch: its primitives are recorded once with every read low,
// run on the chip as one stream of bytes, one a primitive, each held on the wires for one step
// of the chip timed at the open, at least 10 us, and the read is replayed against the samples
// that came back, its calls matched one for one with the recording. As a real serial port does
// (ReconnectingPort), it lets go of a chip that is pulled out, reads low meanwhile, finds the
// chip again by its serial number once it is back, between two reads, and clears the bus at
// every open.
//
// A chip stays claimed for its port when the port is closed: start-up checks a port twice,
// and handing the chip back to the kernel's driver in between would let another program at
// its tty. It is handed back when another device is opened on that port, or at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClaimedChip.h"
#include "HeldDevices.h"
#include "ReconnectingPort.h"

namespace hardware {

class FtdiPort : public ReconnectingPort {
 public:
  // The chip with `serial` as COM<port>: the one held for a port before under its name,
  // `held_before`, else claimed now. A chip that cannot be used gets one line on stderr and
  // nullptr.
  static std::unique_ptr<FtdiPort> Open(int port, const std::string& serial,
                                        std::unique_ptr<HeldDevice> held_before, HeldDevices& held);
  // The chip stays claimed, held for the port in `held`.
  ~FtdiPort() override;
  FtdiPort(const FtdiPort&) = delete;
  FtdiPort& operator=(const FtdiPort&) = delete;

  // The read as one batch, on a chip that is there and reports its inputs in time; else one
  // primitive at a time.
  void RunRead(const std::function<void()>& read) override;
  bool PausesOnTheWires() const override { return mode_ != Mode::kDirect; }

 private:
  enum class Mode { kDirect, kRecording, kReplaying };
  // One line call of a read: a write of `high`, or a read.
  struct Primitive {
    Line line;
    bool high;
    bool operator==(const Primitive&) const = default;
  };

  FtdiPort(int port, std::string serial, HeldDevices& held);
  void Begin(std::unique_ptr<ClaimedChip> chip);
  void SayWhatAReadCosts();
  bool IsOpen() const override { return chip_ != nullptr; }
  std::optional<Refusal> OpenAgain() override;
  void Write(Line line, bool high) override;
  bool Read(Line line) override;
  void Release() override;
  std::optional<int32_t> Batched(Line line, bool high) override;
  bool High(Line line, uint8_t sample) const;
  std::optional<uint8_t> Exchange();
  bool RunBatch();
  std::optional<uint8_t> Replay(const Primitive& primitive);
  void Failed(int error);

  const std::string serial_;
  HeldDevices& held_;
  std::unique_ptr<ClaimedChip> chip_;
  FtdiPins pins_;
  bool rts_high_ = true;
  bool dtr_high_ = true;
  // The batch: the recorded primitives, the sample each one got, and how far the replay is.
  Mode mode_ = Mode::kDirect;
  std::vector<Primitive> program_;
  std::vector<uint8_t> samples_;
  size_t replayed_ = 0;
  bool matches_ = false;
};

}  // namespace hardware
