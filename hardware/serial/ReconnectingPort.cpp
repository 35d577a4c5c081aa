/*
 * Sends every line call through Reconnect before it reaches the kind's Write or Read, so a port
 * whose device is gone skips writes and reads 0, and it tells Reconnect of each open and each
 * loss.
 */
#include "ReconnectingPort.h"

#include <utility>

#include "Clock.h"
#include "LineCalls.h"
#include "PortOpening.h"

namespace hardware {

ReconnectingPort::ReconnectingPort(int port, std::string name)
    : port_(port), name_(std::move(name)), reconnect_(port_, name_) {}

void ReconnectingPort::Opened(const std::string& notes_key) {
  reconnect_.Opened();
  RunOpening(*this, inputs_, port_, name_, notes_key);
}

void ReconnectingPort::LetGo(const report::Lost& lost) {
  Release();
  reconnect_.LetGo(lost);
}

bool ReconnectingPort::Ready() {
  // Reconnect calls this lambda only while IsOpen is false, and only when it decides a retry is
  // due.
  return reconnect_.Ready(IsOpen(), [this] { return OpenAgain(); });
}

void ReconnectingPort::SetLine(Line line, bool high) {
  if (Batched(line, high)) return;
  if (!Ready()) {
    NoteUnreachedLineCall();
    return;
  }
  Write(line, high);
  inputs_.Changed(CurrentClock());
}

int32_t ReconnectingPort::ReadLine(Line line) {
  if (const std::optional<int32_t> batched = Batched(line, false)) return *batched;
  if (!Ready()) {
    NoteUnreachedLineCall();
    return 0;
  }
  inputs_.Wait(CurrentClock());
  return Read(line) ? 1 : 0;
}

}  // namespace hardware
