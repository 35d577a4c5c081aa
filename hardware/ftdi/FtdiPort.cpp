#include "FtdiPort.h"

#include <utility>

#include "Clock.h"
#include "DeviceNotes.h"
#include "LineCalls.h"
#include "PortReport.h"
#include "ReadCost.h"

namespace hardware {

std::unique_ptr<FtdiPort> FtdiPort::Open(int port, const std::string& serial,
                                         std::unique_ptr<HeldDevice> held_before,
                                         HeldDevices& held) {
  // Held under the chip's own name: only a chip's port holds one there.
  std::unique_ptr<ClaimedChip> chip(static_cast<ClaimedChip*>(held_before.release()));
  if (!chip) {
    ClaimedChip::Claim claim = ClaimedChip::Take(serial);
    if (!claim.chip) {
      Report(port, FtdiName(serial), report::Refused{.why = claim.refusal.why});
      return nullptr;
    }
    chip = std::move(claim.chip);
  }
  std::unique_ptr<FtdiPort> opened(new FtdiPort(port, serial, held));
  opened->Begin(std::move(chip));
  return opened;
}

FtdiPort::FtdiPort(int port, std::string serial, HeldDevices& held)
    : ReconnectingPort(port, FtdiName(serial)), serial_(std::move(serial)), held_(held) {}

FtdiPort::~FtdiPort() {
  if (chip_) held_.Hold(port_, std::move(chip_));
}

// Every open, the first, one of a chip held, and each after the chip came back, starts here,
// with what every opening runs on the lines, as on a serial port. The chip is known by its
// serial number.
void FtdiPort::Begin(std::unique_ptr<ClaimedChip> chip) {
  chip_ = std::move(chip);
  pins_ = chip_->Pins();
  rts_high_ = true;
  dtr_high_ = true;
  Opened(name_);
  if (chip_ && FirstNote(name_, DeviceNote::kReadCost)) SayWhatAReadCosts();
}

// Once per chip and run: a read's batch timed on idle bytes, one a primitive, with both wires
// released.
void FtdiPort::SayWhatAReadCosts() {
  int64_t took_us = 0;
  if (const int error = chip_->TimeIdleRun(kLineCallsPerRead, &took_us); error != 0) {
    NoteUnreachedLineCall();
    Failed(error);
    return;
  }
  Report(port_, name_,
         report::BatchedReadCost{.step_us = chip_->StepUs(),
                                 .timed = chip_->Timed(),
                                 .read_us = static_cast<double>(took_us),
                                 .native_us = kNativeReadUs});
}

// A read's calls, while it is recorded or replayed, go to the batch: a recorded read is low.
std::optional<int32_t> FtdiPort::Batched(Line line, bool high) {
  const bool read = line == Line::kCts || line == Line::kDcd;
  if (mode_ == Mode::kRecording) {
    program_.push_back({line, read ? false : high});
    return 0;
  }
  if (mode_ == Mode::kReplaying) {
    const std::optional<uint8_t> sample = Replay({line, read ? false : high});
    return read && sample && High(line, *sample) ? 1 : 0;
  }
  return std::nullopt;
}

// Only a line call made directly moves the levels kept for the wires; the batch sets them to
// what it left on the wires.
void FtdiPort::Write(Line line, bool high) {
  (line == Line::kRts ? rts_high_ : dtr_high_) = high;
  Exchange();
}

// The sample of a byte shows the pins as the byte before left them: the byte written for a
// read repeats the outputs, and its sample shows the last write.
bool FtdiPort::Read(Line line) {
  const std::optional<uint8_t> sample = Exchange();
  return sample && High(line, *sample);
}

bool FtdiPort::High(Line line, uint8_t sample) const {
  return line == Line::kCts ? pins_.CtsHigh(sample) : pins_.DcdHigh(sample);
}

// One byte with the outputs as they are now, and its sample.
std::optional<uint8_t> FtdiPort::Exchange() {
  const uint8_t byte = pins_.Byte(rts_high_, dtr_high_);
  uint8_t sample = 0;
  const int error = chip_->Exchange(&byte, 1, &sample);
  if (error == 0) return sample;
  NoteUnreachedLineCall();
  Failed(error);
  return std::nullopt;
}

// A converter read never branches on a value it reads, so its primitives are known before it
// runs. A reconnect happens here, before the batch, never in it. A batch that fails, or a
// replay that does not match the recording, counts a call that reached no device: the read is
// no measurement, never a wrong value.
void FtdiPort::RunRead(const std::function<void()>& read) {
  if (!Ready() || inputs_.SettleUs() > 0) {
    read();
    return;
  }
  program_.clear();
  mode_ = Mode::kRecording;
  read();
  matches_ = RunBatch();
  replayed_ = 0;
  mode_ = Mode::kReplaying;
  read();
  mode_ = Mode::kDirect;
  if (!matches_ || replayed_ != program_.size()) NoteUnreachedLineCall();
}

// The recorded primitives as one stream of bytes, one a primitive, each held for one step of
// the chip; each primitive gets the sample of its byte, which shows the primitive before it
// after it was held. The levels kept for the wires become the program's last ones.
bool FtdiPort::RunBatch() {
  std::vector<uint8_t> bytes;
  for (const Primitive& primitive : program_) {
    if (primitive.line == Line::kRts) rts_high_ = primitive.high;
    if (primitive.line == Line::kDtr) dtr_high_ = primitive.high;
    bytes.push_back(pins_.Byte(rts_high_, dtr_high_));
  }
  samples_.assign(bytes.size(), 0);
  if (const int error =
          chip_->Exchange(bytes.data(), static_cast<int>(bytes.size()), samples_.data());
      error != 0) {
    Failed(error);
    return false;
  }
  return true;
}

std::optional<uint8_t> FtdiPort::Replay(const Primitive& primitive) {
  if (!matches_ || replayed_ >= program_.size() || !(program_[replayed_] == primitive)) {
    matches_ = false;
    return std::nullopt;
  }
  return samples_[replayed_++];
}

// libftdi's writes and reads fail on a chip that is pulled out or has stopped; either way it
// is let go at once and looked for again.
void FtdiPort::Failed(int error) {
  LetGo(report::Lost{.error = error});
}

void FtdiPort::Release() {
  chip_.reset();
}

std::optional<Refusal> FtdiPort::OpenAgain() {
  ClaimedChip::Claim claim = ClaimedChip::Take(serial_);
  if (!claim.chip) return claim.refusal;
  Begin(std::move(claim.chip));
  return std::nullopt;
}

}  // namespace hardware
