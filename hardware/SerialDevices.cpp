#include "SerialDevices.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "ConsoleCheck.h"
#include "FtdiChips.h"
#include "PortReport.h"
#include "PosixCalls.h"

namespace hardware {

namespace {

namespace fs = std::filesystem;

// Where a path leads after every link; itself when that cannot be said.
std::string Resolved(const std::string& path) {
  std::error_code error;
  const fs::path resolved = fs::canonical(path, error);
  return error ? path : resolved.string();
}

std::vector<std::string> SortedNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

// "ttyS" and a number, for example; returns the number or -1.
int NumberAfter(const std::string& name, const std::string& prefix) {
  if (!name.starts_with(prefix) || name.size() == prefix.size() ||
      name.size() > prefix.size() + 4) {
    return -1;
  }
  int number = 0;
  for (const char digit : name.substr(prefix.size())) {
    if (digit < '0' || digit > '9') return -1;
    number = number * 10 + (digit - '0');
  }
  return number;
}

// The kernel makes a ttyS<n> for every possible port; those without a UART hang below the
// serial8250 placeholder device. The "type" attribute would say more, but only to root.
bool HasUart(const std::string& tty) {
  const fs::path device = fs::path(CurrentDeviceFolders().sys_class_tty) / tty / "device";
  std::error_code error;
  if (!fs::is_symlink(fs::symlink_status(device, error))) return false;
  const fs::path behind = fs::canonical(device, error);
  return !error && behind.filename() != "serial8250";
}

// The name of the tty node a path leads to, "ttyUSB0": a by-id link leads to the node, whose
// name is the kernel's name of the tty.
std::string TtyName(const std::string& path) {
  fs::path at = path;
  for (int hop = 0; hop < 16; ++hop) {
    if (at.filename().string().starts_with("tty")) return at.filename().string();
    std::error_code error;
    const fs::path next = fs::read_symlink(at, error);
    if (error) break;
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return fs::path(Resolved(path)).filename().string();
}

// A chip's item in the ports' menus: one whose strings could not be read, for want of access
// or another error, cannot be chosen, by its serial number or otherwise.
SerialDevice ChipItem(const FtdiChip& chip) {
  const int error = chip.access_denied ? EACCES : chip.open_error;
  return {.path = error != 0 ? "" : FtdiName(chip.serial),
          .shown = "",
          .chip = ListedChip{.product = chip.product,
                             .serial = chip.serial,
                             .bus = chip.bus,
                             .address = chip.address,
                             .error = error},
          .usable = error == 0};
}

}  // namespace

std::optional<report::ChoiceReason> WhyRefusedForGood(const std::string& path) {
  if (path == "sim") return std::nullopt;
  if (HasControlCharacters(path)) return report::ControlCharacter{};
  // The port map file drops blanks there, so such a path could not be kept.
  if (path.starts_with(' ') || path.ends_with(' ')) return report::BlankAtEnd{};
  if (const std::optional<std::string> serial = FtdiSerialOf(path)) {
    if (serial->empty()) return report::ChipWithoutSerial{};
    return std::nullopt;
  }
  if (!path.starts_with("/")) return report::NotAbsolute{};
  // Looked at by its node only: even a brief open could disturb the console.
  struct stat node {};
  if (Posix().stat(path.c_str(), &node) == 0 && S_ISCHR(node.st_mode)) {
    if (const std::optional<report::NeverDriven> never = WhyNeverDriven(node.st_rdev)) {
      return *never;
    }
  }
  return std::nullopt;
}

std::string ShownDevice(const std::string& path) {
  if (FtdiSerialOf(path)) return path;
  std::error_code error;
  if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
  return path + " (" + fs::path(Resolved(path)).filename().string() + ")";
}

std::vector<SerialDevice> ListSerialDevices() {
  std::vector<SerialDevice> devices;
  std::set<std::string> named;  // the devices listed so far, resolved
  std::vector<FtdiChip> chips = ListDrivableChips();
  const auto add = [&](const std::string& path) {
    if (WhyRefusedForGood(path)) return;
    devices.push_back({.path = path, .shown = ShownDevice(path), .chip = std::nullopt});
    named.insert(Resolved(path));
    const std::string tty = TtyName(path);
    for (auto chip = chips.begin(); chip != chips.end();) {
      if (chip->tty != tty) {
        ++chip;
        continue;
      }
      devices.push_back(ChipItem(*chip));
      chip = chips.erase(chip);
    }
  };

  for (const std::string& link : SortedNames(CurrentDeviceFolders().by_id)) {
    add((fs::path(CurrentDeviceFolders().by_id) / link).string());
  }
  std::vector<std::pair<int, std::string>> natives;
  for (const std::string& name : SortedNames(CurrentDeviceFolders().sys_class_tty)) {
    const int number = NumberAfter(name, "ttyS");
    if (number >= 0 && HasUart(name)) natives.push_back({number, name});
  }
  std::ranges::sort(natives);
  for (const auto& [number, name] : natives)
    add((fs::path(CurrentDeviceFolders().dev) / name).string());

  std::vector<std::pair<std::string, int>> adapters;
  for (const std::string& name : SortedNames(CurrentDeviceFolders().dev)) {
    for (const char* prefix : {"ttyUSB", "ttyACM"}) {
      const int number = NumberAfter(name, prefix);
      if (number >= 0) adapters.push_back({prefix, number});
    }
  }
  std::ranges::sort(adapters);
  for (const auto& [prefix, number] : adapters) {
    const std::string path =
        (fs::path(CurrentDeviceFolders().dev) / (prefix + std::to_string(number))).string();
    if (named.count(Resolved(path)) == 0) add(path);
  }
  for (const FtdiChip& chip : chips) devices.push_back(ChipItem(chip));
  return devices;
}

std::optional<SerialDevice> DirectChipOf(const std::string& path) {
  if (!path.starts_with("/")) return std::nullopt;
  const std::optional<FtdiChip> chip = DrivableChipOfTty(TtyName(path));
  if (!chip) return std::nullopt;
  return ChipItem(*chip);
}

std::string StableDeviceName(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  if (NumberAfter(name, "ttyUSB") < 0 && NumberAfter(name, "ttyACM") < 0) return path;
  const std::string device = Resolved(path);
  for (const std::string& link : SortedNames(CurrentDeviceFolders().by_id)) {
    const std::string linked = (fs::path(CurrentDeviceFolders().by_id) / link).string();
    if (Resolved(linked) == device) return linked;
  }
  return path;
}

}  // namespace hardware
