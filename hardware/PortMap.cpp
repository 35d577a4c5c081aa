#include "PortMap.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "SerialPort.h"
#include "SimPort.h"

namespace hardware {

namespace {

constexpr std::string_view kPrefix = "COM";
constexpr std::string_view kSettings = ",9600,8,n,1";
constexpr int kHighestPort = 255;  // port numbers are bytes

}  // namespace

std::optional<int> ParseModeText(const char* mode) {
  if (mode == nullptr) return std::nullopt;
  const std::string_view text(mode);
  if (text.size() <= kPrefix.size() + kSettings.size() || !text.starts_with(kPrefix) ||
      !text.ends_with(kSettings)) {
    return std::nullopt;
  }
  const std::string_view digits =
      text.substr(kPrefix.size(), text.size() - kPrefix.size() - kSettings.size());
  if (digits.front() == '0') return std::nullopt;
  int port = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    port = port * 10 + (digit - '0');
    if (port > kHighestPort) return std::nullopt;
  }
  return port;
}

std::string DeviceForPort(int port) {
  const char* mapped = std::getenv(("HARDWARE_COM" + std::to_string(port)).c_str());
  if (mapped != nullptr && *mapped != '\0') return mapped;
  return "/dev/ttyS" + std::to_string(port - 1);
}

std::unique_ptr<LineDevice> OpenFromPortMap(const char* mode) {
  const std::optional<int> port = ParseModeText(mode);
  if (!port) {
    std::fprintf(stderr, "OPENCOM: not a mode text of the form COM<n>,9600,8,n,1\n");
    return nullptr;
  }
  const std::string device = DeviceForPort(*port);
  if (device == "sim") return SimPort::Open(*port);
  return SerialPort::Open(*port, device);
}

}  // namespace hardware
