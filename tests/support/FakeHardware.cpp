#include "FakeHardware.h"

#include <string>
#include <utility>

#include "PortMap.h"

namespace fake {

std::vector<std::string> CallLog::Named(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& call : calls) {
    if (call.rfind(prefix, 0) == 0) out.push_back(call);
  }
  return out;
}

void Board::SetDtr(bool high) {
  log_.calls.push_back(high ? "DTR(1)" : "DTR(0)");
  dtr_ = high;
}

void Board::SetRts(bool high) {
  log_.calls.push_back(high ? "RTS(1)" : "RTS(0)");
  rts_ = high;
}

int32_t Board::Cts() {
  log_.calls.push_back("CTS");
  if (cts_result) return cts_result();
  return wiring_ == Wiring::kSdaReadsLow ? 0 : Read(dtr_);
}

int32_t Board::Dcd() {
  log_.calls.push_back("DCD");
  return dcd_result ? dcd_result() : Read(rts_);
}

int32_t Board::Read(bool driven) const {
  switch (wiring_) {
    case Wiring::kLoopback:
    case Wiring::kSdaReadsLow:
      return driven ? 1 : 0;
    case Wiring::kStuckHigh:
      return 1;
    case Wiring::kStuckLow:
      return 0;
  }
  return 0;
}

WiredPorts::WiredPorts(std::map<int, Wiring> ports) {
  clock.LogTo(&log.calls);
  OpenWith(
      [this, ports = std::move(ports)](const char* mode) -> std::unique_ptr<hardware::LineDevice> {
        log.calls.push_back("OPENCOM(" + std::string(mode) + ")");
        board = nullptr;
        const auto port = hardware::ParseModeText(mode);
        const auto wiring = port ? ports.find(*port) : ports.end();
        if (wiring == ports.end()) return nullptr;
        auto opened = std::make_unique<Board>(log, wiring->second);
        board = opened.get();
        return opened;
      });
}

}  // namespace fake
