/*
 * Finds the FTDI chips on USB and decides which ones a port can drive. ChipSearch walks libftdi's
 * device list and drops devices whose descriptor names another vendor. It fills each chip's
 * strings and tty from the sysfs folder whose busnum and devnum match, and opens the chip's
 * descriptors only for what sysfs lacks. ListDrivableChips runs a search over a context of its
 * own, while DrivableChipOfTty works from a tty name through sysfs alone.
 */
#include "FtdiChips.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

#include "DeviceFolders.h"
#include "FtdiCodes.h"

namespace hardware {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "ftdi:";
constexpr uint16_t kFtdiVendor = 0x0403;
constexpr uint16_t kFt232rProduct = 0x6001;
constexpr uint16_t kFt232rBcd = 0x0600;
constexpr uint16_t kFt231xProduct = 0x6015;
constexpr uint16_t kFt231xBcd = 0x1000;
constexpr int kStringSize = 128;

// The other FTDI chips a user may name, by product id: constant data, which exit() never
// destroys while the bus thread may still open a chip.
struct ChipKind {
  uint16_t product_id;
  std::string_view name;
};
constexpr ChipKind kOtherChips[] = {{0x6010, "FT2232"}, {0x6011, "FT4232H"}, {0x6014, "FT232H"}};

// The first line of a sysfs attribute, or nothing when it cannot be read.
std::optional<std::string> Attribute(const fs::path& path) {
  std::ifstream file(path);
  std::string line;
  // An absent or empty file gives nothing; a file whose first line is blank gives an empty string.
  if (!file || !std::getline(file, line)) return std::nullopt;
  return line;
}

std::optional<unsigned> Number(const std::optional<std::string>& text, int base) {
  if (!text) return std::nullopt;
  unsigned value = 0;
  // Base 16 reads "0403" as 0x403. Parsing stops at the first non-digit, so "12x" gives 12, while
  // text with no leading digit, or too large for unsigned, gives nothing.
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value, base);
  if (error != std::errc() || end == text->data()) return std::nullopt;
  return value;
}

// The tty the kernel's driver made on the chip's first interface, if it has one now.
std::string TtyOf(const fs::path& device_dir) {
  std::error_code error;
  const fs::path interface = device_dir / (device_dir.filename().string() + ":1.0");
  // A missing interface folder sets `error` and leaves the loop empty, so an unbound chip gives
  // "". Otherwise the first ttyUSB entry in directory order wins.
  for (const fs::directory_entry& entry : fs::directory_iterator(interface, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("ttyUSB")) return name;
  }
  return "";
}

// What sysfs says about the USB device in `device_dir`: the strings and the tty.
void FillFromSysfs(const fs::path& device_dir, FtdiChip& chip) {
  if (const auto serial = Attribute(device_dir / "serial")) chip.serial = *serial;
  if (const auto product = Attribute(device_dir / "product")) chip.product = *product;
  chip.tty = TtyOf(device_dir);
}

// The sysfs folder of the USB device at `bus` and `address`, or an empty path.
fs::path SysfsDeviceAt(int bus, int address) {
  std::error_code error;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(CurrentDeviceFolders().sys_bus_usb, error)) {
    // An entry lacking either file yields nothing, which never equals a number, so it is skipped.
    if (Number(Attribute(entry.path() / "busnum"), 10) == static_cast<unsigned>(bus) &&
        Number(Attribute(entry.path() / "devnum"), 10) == static_cast<unsigned>(address)) {
      return entry.path();
    }
  }
  return {};
}

// The strings from the chip itself, where sysfs lacks them. libftdi says only that its open
// failed; an open of our own first tells a want of access apart.
void FillFromDescriptors(ftdi_context* context, FtdiChip& chip) {
  libusb_device_handle* handle = nullptr;
  const int opened = Ftdi().open_handle(chip.device, &handle);
  if (opened == LIBUSB_ERROR_ACCESS) {
    chip.access_denied = true;
    return;
  }
  if (opened < 0) {
    chip.open_error = ErrnoOfUsb(opened);
    return;
  }
  Ftdi().close_handle(handle);
  char product[kStringSize] = "";
  char serial[kStringSize] = "";
  // The manufacturer is never asked for, and the serial only when the descriptor names one; any
  // failure counts as EIO.
  if (Ftdi().get_strings(context, chip.device, nullptr, 0, product, sizeof product,
                         chip.has_serial ? serial : nullptr, sizeof serial) < 0) {
    chip.open_error = EIO;
    return;
  }
  // These replace whatever sysfs gave; with no serial descriptor, the serial becomes empty.
  chip.product = product;
  chip.serial = serial;
}

}  // namespace

int ErrnoOfUsb(int usb_error) {
  switch (usb_error) {
    case LIBUSB_ERROR_ACCESS:
      return EACCES;
    case LIBUSB_ERROR_NO_DEVICE:
      return ENODEV;
    case LIBUSB_ERROR_NOT_FOUND:
      return ENOENT;
    case LIBUSB_ERROR_BUSY:
      return EBUSY;
    case LIBUSB_ERROR_TIMEOUT:
      return ETIMEDOUT;
    case LIBUSB_ERROR_PIPE:
      return EPIPE;
    case LIBUSB_ERROR_OVERFLOW:
      return EOVERFLOW;
    case LIBUSB_ERROR_NO_MEM:
      return ENOMEM;
    default:
      return EIO;
  }
}

std::optional<std::string> FtdiSerialOf(std::string_view device) {
  if (!device.starts_with(kPrefix)) return std::nullopt;
  return std::string(device.substr(kPrefix.size()));
}

std::string FtdiName(const std::string& serial) {
  return std::string(kPrefix) + serial;
}

// The bcdDevice must match exactly: an 0403:6001 with bcdDevice 0x0400 is not drivable.
bool Drivable(const FtdiChip& chip) {
  return (chip.product_id == kFt232rProduct && chip.bcd_device == kFt232rBcd) ||
         (chip.product_id == kFt231xProduct && chip.bcd_device == kFt231xBcd);
}

report::NotDrivable WhyNotDrivable(const FtdiChip& chip) {
  // Only the three ids in kOtherChips get a name. An old FT232 (0x6001) gets an empty name, with
  // old_ft232 set when its bcdDevice is below 0x0600.
  const auto kind = std::ranges::find(kOtherChips, chip.product_id, &ChipKind::product_id);
  return report::NotDrivable{
      .product_id = chip.product_id,
      .bcd_device = chip.bcd_device,
      .old_ft232 = chip.product_id == kFt232rProduct && chip.bcd_device < kFt232rBcd,
      .chip = std::string(kind == std::end(kOtherChips) ? "" : kind->name)};
}

ChipSearch::ChipSearch(ftdi_context* context) : context_(context) {
  // Vendor and product 0 ask for every FTDI chip libftdi knows.
  if (const int found = Ftdi().find_all(context_, &list_, 0, 0); found < 0) {
    failure_ = report::UsbNotSearchable{
        .code = found, .problem = SearchProblemOf(found), .words = Ftdi().error_string(context_)};
    return;
  }
  // Each chip borrows its libusb_device from list_; the destructor frees the list, which ends the
  // device's validity.
  for (ftdi_device_list* entry = list_; entry != nullptr; entry = entry->next) {
    FtdiChip chip;
    chip.device = entry->dev;
    chip.bus = Ftdi().bus_number(entry->dev);
    chip.address = Ftdi().device_address(entry->dev);
    libusb_device_descriptor descriptor{};
    // When the descriptor cannot be read, the chip is still kept, with its ids zero and has_serial
    // false, and Drivable then rejects it.
    if (Ftdi().device_descriptor(entry->dev, &descriptor) == 0) {
      if (descriptor.idVendor != kFtdiVendor) continue;
      chip.product_id = descriptor.idProduct;
      chip.bcd_device = descriptor.bcdDevice;
      chip.has_serial = descriptor.iSerialNumber != 0;
    }
    const fs::path sysfs = SysfsDeviceAt(chip.bus, chip.address);
    if (!sysfs.empty()) FillFromSysfs(sysfs, chip);
    // With has_serial false, an empty serial is expected and triggers no descriptor read.
    if (chip.product.empty() || (chip.has_serial && chip.serial.empty())) {
      FillFromDescriptors(context_, chip);
    }
    chips_.push_back(std::move(chip));
  }
}

ChipSearch::~ChipSearch() {
  if (list_ != nullptr) Ftdi().list_free(&list_);
}

std::vector<FtdiChip> ListDrivableChips() {
  ftdi_context* context = Ftdi().new_context();
  if (context == nullptr) return {};
  std::vector<FtdiChip> listed;
  {
    const ChipSearch search(context);
    std::map<std::string, int> serials;
    // Serials are counted over every FTDI chip found, drivable or not, so a drivable chip sharing
    // its serial with any other chip is not told apart.
    for (const FtdiChip& chip : search.Chips()) ++serials[chip.serial];
    for (FtdiChip chip : search.Chips()) {
      if (!Drivable(chip)) continue;
      const bool own_serial = !chip.serial.empty() && serials[chip.serial] == 1;
      // For example, two chips that are both "A10K7Q3D" count 2 each and are dropped unless their
      // strings failed to read. A chip whose read failed is listed even without a serial.
      if (!own_serial && !chip.access_denied && chip.open_error == 0) continue;
      chip.device = nullptr;
      listed.push_back(std::move(chip));
    }
  }
  Ftdi().free_context(context);
  return listed;
}

std::optional<FtdiChip> DrivableChipOfTty(const std::string& name) {
  std::error_code error;
  const fs::path tty =
      fs::canonical(fs::path(CurrentDeviceFolders().sys_class_tty) / name / "device", error);
  if (error) return std::nullopt;
  // The USB device folder, holding idVendor and the rest, is taken as two levels above where the
  // tty's `device` link resolves.
  const fs::path device_dir = tty.parent_path().parent_path();
  FtdiChip chip;
  const auto vendor = Number(Attribute(device_dir / "idVendor"), 16);
  const auto product = Number(Attribute(device_dir / "idProduct"), 16);
  const auto bcd = Number(Attribute(device_dir / "bcdDevice"), 16);
  if (vendor != kFtdiVendor || !product || !bcd) return std::nullopt;
  chip.product_id = static_cast<uint16_t>(*product);
  chip.bcd_device = static_cast<uint16_t>(*bcd);
  chip.bus = static_cast<int>(Number(Attribute(device_dir / "busnum"), 10).value_or(0));
  chip.address = static_cast<int>(Number(Attribute(device_dir / "devnum"), 10).value_or(0));
  FillFromSysfs(device_dir, chip);
  // No descriptor is read here, so a serial is known only from sysfs; a chip without one is not
  // returned.
  chip.has_serial = !chip.serial.empty();
  if (!Drivable(chip) || !chip.has_serial) return std::nullopt;
  return chip;
}

}  // namespace hardware
