#include "FtdiPort.h"

#include <map>
#include <utility>

#include "Clock.h"
#include "LineCalls.h"
#include "PortOpening.h"
#include "PortReport.h"

namespace hardware {

namespace {

// The chips claimed for ports that are not open now, by port. Only the bus thread reaches it.
// Never destroyed: exit() may run the static destructors while the bus thread is in a line
// call; the chips are handed back by the bus thread's last job instead (ClosePorts).
std::map<int, std::unique_ptr<ClaimedChip>>& Held() {
  static auto& held = *new std::map<int, std::unique_ptr<ClaimedChip>>;
  return held;
}

std::unique_ptr<ClaimedChip> TakeHeld(const std::string& serial) {
  for (auto entry = Held().begin(); entry != Held().end(); ++entry) {
    if (entry->second->Name() == FtdiName(serial)) {
      std::unique_ptr<ClaimedChip> chip = std::move(entry->second);
      Held().erase(entry);
      return chip;
    }
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<FtdiPort> FtdiPort::Open(int port, const std::string& serial) {
  std::unique_ptr<ClaimedChip> chip = TakeHeld(serial);
  HandBackChip(port);
  if (!chip) {
    ClaimedChip::Claim claim = ClaimedChip::Take(serial);
    if (!claim.chip) {
      Report(port, FtdiName(serial), report::Refused{.why = claim.refusal.why});
      return nullptr;
    }
    chip = std::move(claim.chip);
  }
  std::unique_ptr<FtdiPort> opened(new FtdiPort(port, serial));
  opened->Begin(std::move(chip));
  return opened;
}

FtdiPort::FtdiPort(int port, std::string serial)
    : port_(port), serial_(std::move(serial)), name_(FtdiName(serial_)), reconnect_(port_, name_) {}

FtdiPort::~FtdiPort() {
  if (!chip_) return;
  HandBackChip(port_);
  Held()[port_] = std::move(chip_);
}

// Every open, the first, one of a chip held, and each after the chip came back, starts here,
// with what every opening runs on the lines, as on a serial port. The chip is known by its
// serial number.
void FtdiPort::Begin(std::unique_ptr<ClaimedChip> chip) {
  chip_ = std::move(chip);
  rts_high_ = true;
  dtr_high_ = true;
  reconnect_.Opened();
  const PortTimes times = RunOpening(*this, inputs_, times_, port_, name_, name_);
  if (chip_) SayReadCostOnce(port_, name_, name_, times);
}

void FtdiPort::SetDtr(bool high) {
  SetLine(dtr_high_, high);
}

void FtdiPort::SetRts(bool high) {
  SetLine(rts_high_, high);
}

int32_t FtdiPort::Cts() {
  return ReadLine(&FtdiPins::CtsHigh);
}

int32_t FtdiPort::Dcd() {
  return ReadLine(&FtdiPins::DcdHigh);
}

void FtdiPort::SetLine(bool& line, bool high) {
  if (!Ready()) {
    NoteUnreachedLineCall();
    return;
  }
  line = high;
  Exchange(false);
  inputs_.Changed(CurrentClock());
}

// The sample of a byte shows the pins as the byte before left them: the byte written for a
// read repeats the outputs, and its sample shows the last write.
int32_t FtdiPort::ReadLine(bool (FtdiPins::*high)(uint8_t) const) {
  if (!Ready()) {
    NoteUnreachedLineCall();
    return 0;
  }
  inputs_.Wait(CurrentClock());
  const std::optional<uint8_t> sample = Exchange(true);
  return sample && (chip_->Pins().*high)(*sample) ? 1 : 0;
}

// One byte with the outputs as they are now, and its sample; only the calls of an open read
// the clock.
std::optional<uint8_t> FtdiPort::Exchange(bool read) {
  Clock& clock = CurrentClock();
  const int64_t start = times_.On() ? clock.NowUs() : 0;
  const uint8_t byte = chip_->Pins().Byte(rts_high_, dtr_high_);
  uint8_t sample = 0;
  const int error = chip_->Exchange(&byte, 1, &sample);
  if (times_.On()) times_.Note(read, clock.NowUs() - start);
  if (error == 0) return sample;
  NoteUnreachedLineCall();
  LetGo(error);
  return std::nullopt;
}

// libftdi's writes and reads fail on a chip that is pulled out or has stopped; either way it
// is let go at once and looked for again.
void FtdiPort::LetGo(int error) {
  chip_.reset();
  reconnect_.LetGo(report::Lost{.error = error});
}

bool FtdiPort::Ready() {
  return reconnect_.Ready(chip_ != nullptr, [this] { return OpenAgain(); });
}

std::optional<Refusal> FtdiPort::OpenAgain() {
  ClaimedChip::Claim claim = ClaimedChip::Take(serial_);
  if (!claim.chip) return claim.refusal;
  Begin(std::move(claim.chip));
  return std::nullopt;
}

void HandBackChip(int port) {
  const auto held = Held().find(port);
  if (held == Held().end()) return;
  held->second->HandBack();
  Held().erase(held);
}

void HandBackAllChips() {
  for (auto& [port, chip] : Held()) chip->HandBack();
  Held().clear();
}

}  // namespace hardware
