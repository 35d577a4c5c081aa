#include "PortMap.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "FtdiChips.h"
#include "FtdiPort.h"
#include "HeldDevices.h"
#include "PortConfig.h"
#include "PortLibrary.h"
#include "PortReport.h"
#include "SerialDevices.h"
#include "SerialPort.h"
#include "SimPort.h"

namespace hardware {

namespace {

constexpr std::string_view kPrefix = "COM";
constexpr std::string_view kSettings = ",9600,8,n,1";
constexpr int kHighestPort = 255;  // port numbers are bytes

// The kinds of device a port map names, by their names, the first that names it: an FTDI chip
// (ftdi:<serial>), the simulated interface (sim), a path. Each opens COM<port> on its device,
// given the device held under that name before, if any, and where a device it keeps claimed
// after its close is held.
struct DeviceKind {
  bool (*names)(std::string_view device);
  std::unique_ptr<LineDevice> (*open)(int port, const std::string& device,
                                      std::unique_ptr<HeldDevice> held_before, HeldDevices& held);
};

constexpr DeviceKind kDeviceKinds[] = {
    {.names = [](std::string_view device) { return FtdiSerialOf(device).has_value(); },
     .open = [](int port, const std::string& device, std::unique_ptr<HeldDevice> held_before,
                HeldDevices& held) -> std::unique_ptr<LineDevice> {
       return FtdiPort::Open(port, *FtdiSerialOf(device), std::move(held_before), held);
     }},
    {.names = [](std::string_view device) { return device == "sim"; },
     .open = [](int port, const std::string&, std::unique_ptr<HeldDevice>,
                HeldDevices&) -> std::unique_ptr<LineDevice> { return SimPort::Open(port); }},
    {.names = [](std::string_view) { return true; },
     .open = [](int port, const std::string& device, std::unique_ptr<HeldDevice>, HeldDevices&)
         -> std::unique_ptr<LineDevice> { return SerialPort::Open(port, device); }},
};

std::optional<std::string> ChosenDevice(int port) {
  PortLibrary::Choices& chosen = Library().choices;
  std::lock_guard lock(chosen.mutex);
  const auto found = chosen.devices.find(port);
  if (found == chosen.devices.end()) return std::nullopt;
  return found->second;
}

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

PortMapping MappingForPort(int port) {
  PortMapping mapping;
  const char* mapped = std::getenv(("HARDWARE_COM" + std::to_string(port)).c_str());
  mapping.environment_set = mapped != nullptr && *mapped != '\0';
  if (const std::optional<std::string> chosen = ChosenDevice(port)) {
    mapping.device = *chosen;
    mapping.source = PortSource::kChosen;
  } else if (mapping.environment_set) {
    mapping.device = mapped;
    mapping.source = PortSource::kEnvironment;
  } else if (const std::map<int, std::string> file = ReadPortConfig(); file.contains(port)) {
    mapping.device = file.at(port);
    mapping.source = PortSource::kFile;
  } else {
    mapping.device = "/dev/ttyS" + std::to_string(port - 1);
  }
  return mapping;
}

std::string DeviceForPort(int port) {
  return MappingForPort(port).device;
}

bool ChooseDeviceForPort(int port, const std::string& device) {
  if (const std::optional<report::ChoiceReason> never = WhyRefusedForGood(device)) {
    Report(port, device, report::NotChosen{.why = *never});
    return false;
  }
  const std::string kept = StableDeviceName(device);
  {
    PortLibrary::Choices& chosen = Library().choices;
    std::lock_guard lock(chosen.mutex);
    chosen.devices[port] = kept;
  }
  if (const std::optional<report::KeepProblem> why = WritePortLine(port, kept)) {
    Report(port, kept, report::NotKept{.why = *why});
  }
  return true;
}

std::unique_ptr<LineDevice> OpenFromPortMap(const char* mode) {
  const std::optional<int> port = ParseModeText(mode);
  if (!port) {
    std::fprintf(stderr, "OPENCOM: not a mode text of the form COM<n>,9600,8,n,1\n");
    return nullptr;
  }
  const std::string device = DeviceForPort(*port);
  HeldDevices& held = Library().held;
  // Taken before the port's own is handed back, so that a port that names its device again
  // keeps it claimed.
  std::unique_ptr<HeldDevice> held_before = held.Take(device);
  held.HandBack(*port);
  for (const DeviceKind& kind : kDeviceKinds) {
    if (kind.names(device)) return kind.open(*port, device, std::move(held_before), held);
  }
  return nullptr;
}

}  // namespace hardware
