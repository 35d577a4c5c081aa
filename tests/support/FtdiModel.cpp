#include "FtdiModel.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <thread>

#include "BusSeams.h"
#include "DeviceFolders.h"

namespace fake {

namespace fs = std::filesystem;

namespace {

FtdiModel* installed = nullptr;

constexpr int kPacketSize = 64;
constexpr int kPacketSamples = 62;
constexpr int kWriteChunk = 4096;
// libftdi's and libusb's codes.
constexpr int kUsbUnavailable = -666;
constexpr int kOpenFailed = -4;
constexpr int kClaimFailed = -5;

int64_t SteadyUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text << "\n";
}

std::string DeviceName(const ChipSetup& setup, int index) {
  return std::to_string(setup.bus) + "-" + std::to_string(index + 1);
}

std::string ByIdName(const ChipSetup& setup) {
  std::string product = setup.product;
  std::ranges::replace(product, ' ', '_');
  return "usb-FTDI_" + product + "_" + setup.serial + "-if00-port0";
}

}  // namespace

// The table's entries: each finds the model installed and asks it.
struct ModelCalls {
  static FtdiModel& M() { return *FtdiModel::Installed(); }
  static ftdi_context* NewContext() { return M().NewContext(); }
  static void FreeContext(ftdi_context* c) { M().FreeContext(c); }
  static int FindAll(ftdi_context*, ftdi_device_list** list, int, int) { return M().FindAll(list); }
  static void ListFree(ftdi_device_list** list) {
    while (*list != nullptr) delete std::exchange(*list, (*list)->next);
  }
  static int GetStrings(ftdi_context*, libusb_device* d, char*, int, char* desc, int desc_size,
                        char* serial, int serial_size) {
    return M().GetStrings(d, desc, desc_size, serial, serial_size);
  }
  static int OpenChip(ftdi_context* c, libusb_device* d) { return M().OpenChip(c, d); }
  static int CloseChip(ftdi_context* c) { return M().CloseChip(c); }
  static int SetBitMode(ftdi_context* c, unsigned char mask, unsigned char mode) {
    return M().SetBitMode(c, mask, mode);
  }
  static int SetLatency(ftdi_context* c, unsigned char ms) { return M().SetLatency(c, ms); }
  static int SetBaudrate(ftdi_context* c, int baud) { return M().SetBaudrate(c, baud); }
  static int SetDtrRts(ftdi_context* c, int dtr, int rts) { return M().SetDtrRts(c, dtr, rts); }
  static int SetChunkSize(ftdi_context* c, unsigned int size) { return M().SetChunkSize(c, size); }
  static int Write(ftdi_context* c, const unsigned char* data, int size) {
    return M().Write(c, data, size);
  }
  static int Read(ftdi_context* c, unsigned char* data, int size) {
    return M().Read(c, data, size);
  }
  static int ReadEeprom(ftdi_context* c) { return M().ReadEeprom(c); }
  static int DecodeEeprom(ftdi_context*, int) { return 0; }
  static int EepromValue(ftdi_context* c, ftdi_eeprom_value name, int* value) {
    return M().EepromValue(c, name, value);
  }
  static const char* ErrorString(ftdi_context* c) {
    return c->error_str != nullptr ? c->error_str : "";
  }
  static int OpenHandle(libusb_device* d, libusb_device_handle** h) { return M().OpenHandle(d, h); }
  static void CloseHandle(libusb_device_handle*) {}
  static int Descriptor(libusb_device* d, libusb_device_descriptor* descriptor) {
    const ChipSetup& setup = M().DeviceOf(d)->plugged->chip.Setup();
    *descriptor = {};
    descriptor->idVendor = 0x0403;
    descriptor->idProduct = setup.product_id;
    descriptor->bcdDevice = setup.bcd_device;
    descriptor->iSerialNumber = setup.serial.empty() ? 0 : 3;
    return 0;
  }
  static uint8_t BusNumber(libusb_device* d) {
    return static_cast<uint8_t>(M().DeviceOf(d)->plugged->chip.Setup().bus);
  }
  static uint8_t DeviceAddress(libusb_device* d) {
    return static_cast<uint8_t>(M().DeviceOf(d)->address);
  }

  static const hardware::FtdiCalls& Table() {
    static const hardware::FtdiCalls table{
        .new_context = NewContext,
        .free_context = FreeContext,
        .find_all = FindAll,
        .list_free = ListFree,
        .get_strings = GetStrings,
        .open_chip = OpenChip,
        .close_chip = CloseChip,
        .set_bitmode = SetBitMode,
        .set_latency_timer = SetLatency,
        .set_baudrate = SetBaudrate,
        .set_dtr_rts = SetDtrRts,
        .read_data_set_chunksize = SetChunkSize,
        .write_data = Write,
        .read_data = Read,
        .read_eeprom = ReadEeprom,
        .eeprom_decode = DecodeEeprom,
        .get_eeprom_value = EepromValue,
        .error_string = ErrorString,
        .open_handle = OpenHandle,
        .close_handle = CloseHandle,
        .device_descriptor = Descriptor,
        .bus_number = BusNumber,
        .device_address = DeviceAddress,
    };
    return table;
  }
};

FtdiModel::FtdiModel(VirtualClock* clock, fs::path root)
    : clock_(clock), started_us_(SteadyUs()), root_(std::move(root)) {
  if (root_.empty()) {
    char dir_template[] = "/tmp/velkor-ftdi-XXXXXX";
    root_ = mkdtemp(dir_template);
    own_root_ = true;
  }
  for (const char* folder : {"sys/bus/usb/devices", "sys/class/tty", "dev", "by-id"}) {
    fs::create_directories(root_ / folder);
  }
  hardware::SetDeviceFolders({.by_id = root_ / "by-id",
                              .sys_class_tty = root_ / "sys/class/tty",
                              .dev = root_ / "dev",
                              .sys_bus_usb = root_ / "sys/bus/usb/devices"});
  installed = this;
  hardware::Ftdi() = ModelCalls::Table();
}

FtdiModel::~FtdiModel() {
  hardware::ClosePorts();
  hardware::Ftdi() = hardware::RealFtdiCalls();
  installed = nullptr;
  hardware::SetDeviceFolders({});
  std::error_code error;
  if (own_root_) fs::remove_all(root_, error);
}

FtdiModel* FtdiModel::Installed() {
  return installed;
}

int64_t FtdiModel::NowUs() const {
  return clock_ != nullptr ? clock_->now_us.load() : SteadyUs() - started_us_;
}

void FtdiModel::Event(Plugged& plugged, const std::string& event) {
  plugged.events.push_back(event);
  if (!log_file_.empty()) std::ofstream(log_file_, std::ios::app) << event << std::endl;
}

ChipModel& FtdiModel::Plug(ChipSetup setup) {
  std::lock_guard lock(mutex_);
  Plugged& plugged = chips_.emplace_back(std::move(setup));
  plugged.address = plugged.chip.Setup().address;
  Enter(plugged);
  return plugged.chip;
}

void FtdiModel::Enter(Plugged& plugged) {
  plugged.devices.push_back(std::make_unique<Device>(Device{&plugged, plugged.address}));
  plugged.present = true;
  WriteSysfs(plugged, true);
}

void FtdiModel::Pull(ChipModel& chip) {
  std::lock_guard lock(mutex_);
  Plugged& plugged = Of(chip);
  plugged.present = false;
  RemoveSysfs(plugged);
}

void FtdiModel::PullAfter(ChipModel& chip, int bytes) {
  std::lock_guard lock(mutex_);
  Plugged& plugged = Of(chip);
  plugged.pull_at = chip.Clocked() + bytes;
  chip.ClockNoMoreThan(*plugged.pull_at);
}

// Clocks what is due by now, or by `until_us`, and pulls the chip where a test has asked for it.
void FtdiModel::RunChip(Plugged& plugged, std::optional<int64_t> until_us) {
  plugged.chip.Run(until_us.value_or(NowUs()));
  if (!plugged.pull_at || plugged.chip.Clocked() < *plugged.pull_at) return;
  plugged.pull_at.reset();
  plugged.present = false;
  RemoveSysfs(plugged);
}

void FtdiModel::PlugBackIn(ChipModel& chip) {
  std::lock_guard lock(mutex_);
  Plugged& plugged = Of(chip);
  ++plugged.address;
  plugged.claimed_by = nullptr;
  plugged.chip.Reset();
  plugged.chip.ClockNoMoreThan(std::numeric_limits<int64_t>::max());
  Enter(plugged);
}

void FtdiModel::DenyAccess(ChipModel& chip, bool denied) {
  std::lock_guard lock(mutex_);
  Of(chip).no_access = denied;
}

void FtdiModel::FailOpens(ChipModel& chip, int usb_error) {
  std::lock_guard lock(mutex_);
  Of(chip).open_error = usb_error;
}

void FtdiModel::ClaimElsewhere(ChipModel& chip, bool claimed) {
  std::lock_guard lock(mutex_);
  Of(chip).claimed_elsewhere = claimed;
}

void FtdiModel::Stop(ChipModel& chip, bool stopped) {
  std::lock_guard lock(mutex_);
  Of(chip).chip.Stop(stopped);
}

std::vector<std::string> FtdiModel::Events(const ChipModel& chip) const {
  std::lock_guard lock(mutex_);
  return Of(chip).events;
}

bool FtdiModel::Claimed(const ChipModel& chip) const {
  std::lock_guard lock(mutex_);
  return Of(chip).claimed_by != nullptr;
}

int64_t FtdiModel::StepSetUs(const ChipModel& chip) const {
  std::lock_guard lock(mutex_);
  return Of(chip).step_set_at_us - Of(chip).bitbang_at_us;
}

int FtdiModel::Opens() const {
  std::lock_guard lock(mutex_);
  return opens_;
}

void FtdiModel::ClearCounts() {
  std::lock_guard lock(mutex_);
  max_outstanding_ = 0;
  transfers_ = 0;
}

FtdiModel::Plugged& FtdiModel::Of(const ChipModel& chip) const {
  for (const Plugged& plugged : chips_) {
    if (&plugged.chip == &chip) return const_cast<Plugged&>(plugged);
  }
  std::abort();
}

FtdiModel::Device* FtdiModel::DeviceOf(libusb_device* device) const {
  return reinterpret_cast<Device*>(device);
}

// The device's folder, its strings, and, while the kernel's driver has it, its tty: the
// interface's tty folder, the tty class entry, the node and its by-id link.
void FtdiModel::WriteSysfs(const Plugged& plugged, bool with_tty) const {
  const ChipSetup& setup = plugged.chip.Setup();
  if (!setup.in_sysfs) return;
  const int index = static_cast<int>(&plugged - &chips_.front());
  const std::string name = DeviceName(setup, index);
  const fs::path device = root_ / "sys/bus/usb/devices" / name;
  fs::create_directories(device / (name + ":1.0"));
  WriteFile(device / "busnum", std::to_string(setup.bus));
  WriteFile(device / "devnum", std::to_string(plugged.address));
  WriteFile(device / "idVendor", "0403");
  WriteFile(device / "idProduct", Hex4(setup.product_id));
  WriteFile(device / "bcdDevice", Hex4(setup.bcd_device));
  WriteFile(device / "product", setup.product);
  if (!setup.serial.empty()) WriteFile(device / "serial", setup.serial);
  if (!with_tty || setup.tty.empty()) return;
  const fs::path tty = device / (name + ":1.0") / setup.tty;
  fs::create_directories(tty);
  fs::create_directories(root_ / "sys/class/tty" / setup.tty);
  std::error_code error;
  fs::create_directory_symlink(tty, root_ / "sys/class/tty" / setup.tty / "device", error);
  if (setup.tty_node.empty()) return;
  fs::create_symlink(setup.tty_node, root_ / "dev" / setup.tty, error);
  fs::create_symlink(root_ / "dev" / setup.tty, root_ / "by-id" / ByIdName(setup), error);
}

void FtdiModel::RemoveSysfs(const Plugged& plugged) const {
  const ChipSetup& setup = plugged.chip.Setup();
  std::error_code error;
  if (!setup.tty.empty()) {
    fs::remove_all(root_ / "sys/class/tty" / setup.tty, error);
    fs::remove(root_ / "dev" / setup.tty, error);
    fs::remove(root_ / "by-id" / ByIdName(setup), error);
  }
  if (plugged.present && plugged.claimed_by != nullptr) {
    const int index = static_cast<int>(&plugged - &chips_.front());
    const std::string name = DeviceName(setup, index);
    fs::remove_all(root_ / "sys/bus/usb/devices" / name / (name + ":1.0") / setup.tty, error);
    return;
  }
  const int index = static_cast<int>(&plugged - &chips_.front());
  fs::remove_all(root_ / "sys/bus/usb/devices" / DeviceName(setup, index), error);
}

ftdi_context* FtdiModel::NewContext() {
  std::lock_guard lock(mutex_);
  auto* context = new ftdi_context{};
  context->usb_read_timeout = 5000;
  context->usb_write_timeout = 5000;
  context->type = TYPE_BM;
  context->baudrate = -1;
  context->readbuffer_chunksize = 4096;
  context->writebuffer_chunksize = kWriteChunk;
  context->module_detach_mode = AUTO_DETACH_SIO_MODULE;
  sessions_[context] = Session{};
  return context;
}

void FtdiModel::FreeContext(ftdi_context* context) {
  std::lock_guard lock(mutex_);
  Release(context, sessions_[context]);
  sessions_.erase(context);
  delete context;
}

int FtdiModel::FindAll(ftdi_device_list** list) {
  std::lock_guard lock(mutex_);
  *list = nullptr;
  int count = 0;
  for (auto plugged = chips_.rbegin(); plugged != chips_.rend(); ++plugged) {
    if (!plugged->present) continue;
    *list = new ftdi_device_list{*list,
                                 reinterpret_cast<libusb_device*>(plugged->devices.back().get())};
    ++count;
  }
  return count;
}

int FtdiModel::GetStrings(libusb_device* device, char* description, int description_size,
                          char* serial, int serial_size) {
  std::lock_guard lock(mutex_);
  const Device* usb = DeviceOf(device);
  if (!usb->Present() || usb->plugged->no_access) return kOpenFailed;
  const ChipSetup& setup = usb->plugged->chip.Setup();
  if (serial != nullptr && setup.serial.empty()) return -9;
  if (description != nullptr)
    std::snprintf(description, description_size, "%s", setup.product.c_str());
  if (serial != nullptr) std::snprintf(serial, serial_size, "%s", setup.serial.c_str());
  return 0;
}

int FtdiModel::OpenHandle(libusb_device* device, libusb_device_handle** handle) {
  std::lock_guard lock(mutex_);
  const Device* usb = DeviceOf(device);
  if (!usb->Present()) return LIBUSB_ERROR_NO_DEVICE;
  if (usb->plugged->no_access) return LIBUSB_ERROR_ACCESS;
  if (usb->plugged->open_error != 0) return usb->plugged->open_error;
  *handle = reinterpret_cast<libusb_device_handle*>(device);
  return 0;
}

int FtdiModel::OpenChip(ftdi_context* context, libusb_device* device) {
  std::lock_guard lock(mutex_);
  Device* usb = DeviceOf(device);
  Plugged& plugged = *usb->plugged;
  if (!usb->Present() || plugged.no_access || plugged.open_error != 0) {
    context->error_str = "libusb_open() failed";
    return kOpenFailed;
  }
  if (plugged.claimed_elsewhere || plugged.claimed_by != nullptr) {
    context->error_str =
        "unable to claim usb device. Make sure the default FTDI driver is not in use";
    return kClaimFailed;
  }
  read_timeout_ms_ = context->usb_read_timeout;
  write_timeout_ms_ = context->usb_write_timeout;
  reattaches_ = context->module_detach_mode == AUTO_DETACH_REATACH_SIO_MODULE;
  plugged.claimed_by = context;
  Session& session = sessions_[context];
  session = Session{};
  session.device = usb;
  session.chunk = context->readbuffer_chunksize;
  RemoveSysfs(plugged);
  plugged.chip.Reset();
  context->type = TYPE_R;
  context->bitbang_enabled = 0;
  ++opens_;
  Event(plugged, "open");
  return 0;
}

// The close of the handle releases the interface, and the kernel's driver takes the chip again.
void FtdiModel::Release(ftdi_context* context, Session& session) {
  if (session.device == nullptr) return;
  Plugged& plugged = *session.device->plugged;
  if (plugged.claimed_by == context) {
    plugged.claimed_by = nullptr;
    if (session.device->Present()) WriteSysfs(plugged, true);
    Event(plugged, "close");
  }
  session = Session{};
}

int FtdiModel::CloseChip(ftdi_context* context) {
  std::lock_guard lock(mutex_);
  Session& session = sessions_[context];
  const bool present = session.device != nullptr && session.device->Present();
  Release(context, session);
  return present ? 0 : -1;
}

int FtdiModel::SetBitMode(ftdi_context* context, unsigned char mask, unsigned char mode) {
  std::lock_guard lock(mutex_);
  Session& session = sessions_[context];
  if (session.device == nullptr) return -2;
  if (!session.device->Present()) return -1;
  ChipModel& chip = session.device->plugged->chip;
  char event[64];
  if (mode == BITMODE_RESET) {
    std::snprintf(event, sizeof event, "bitmode RESET, SCL %s, SDA %s",
                  chip.SclHigh() ? "high" : "low", chip.SdaHigh() ? "high" : "low");
  } else {
    std::snprintf(event, sizeof event, "bitmode %s 0x%02x", mode == BITMODE_SYNCBB ? "SYNCBB" : "?",
                  mask);
  }
  chip.SetBitMode(mask, mode);
  if (mode == BITMODE_SYNCBB) session.device->plugged->bitbang_at_us = NowUs();
  context->bitbang_enabled = mode == BITMODE_RESET ? 0 : 1;
  Event(*session.device->plugged, event);
  return 0;
}

int FtdiModel::SetLatency(ftdi_context* context, unsigned char milliseconds) {
  std::lock_guard lock(mutex_);
  Session& session = sessions_[context];
  if (milliseconds < 1) return -1;
  if (session.device == nullptr) return -3;
  if (!session.device->Present()) return -2;
  session.device->plugged->latency_ms = milliseconds;
  return 0;
}

// libftdi asks the chip for four times the rate in bit-bang mode.
int FtdiModel::SetBaudrate(ftdi_context* context, int baudrate) {
  std::lock_guard lock(mutex_);
  Session& session = sessions_[context];
  if (baudrate <= 0) return -1;
  if (session.device == nullptr) return -3;
  if (!session.device->Present()) return -2;
  const int rate = context->bitbang_enabled != 0 ? baudrate * 4 : baudrate;
  session.device->plugged->chip.SetBaudRegister(rate);
  session.device->plugged->step_set_at_us = NowUs();
  context->baudrate = rate;
  return 0;
}

int FtdiModel::SetDtrRts(ftdi_context* context, int dtr, int rts) {
  std::lock_guard lock(mutex_);
  Session& session = sessions_[context];
  if (session.device == nullptr) return -2;
  if (!session.device->Present()) return -1;
  session.device->plugged->chip.SetModemLines(dtr != 0, rts != 0);
  Event(*session.device->plugged,
        "modem DTR=" + std::to_string(dtr != 0) + " RTS=" + std::to_string(rts != 0));
  return 0;
}

int FtdiModel::SetChunkSize(ftdi_context* context, unsigned int size) {
  std::lock_guard lock(mutex_);
  context->readbuffer_chunksize = size;
  sessions_[context].chunk = size;
  return 0;
}

// A bulk write: the chip takes what its buffer has room for, and clocks; a write that finds
// no room before its timeout fails.
int FtdiModel::Write(ftdi_context* context, const unsigned char* data, int size) {
  std::unique_lock lock(mutex_);
  Session& session = sessions_[context];
  if (session.device == nullptr) {
    context->error_str = "USB device unavailable";
    return kUsbUnavailable;
  }
  transfers_ += (size + kWriteChunk - 1) / kWriteChunk;
  const int64_t deadline = NowUs() + int64_t{context->usb_write_timeout} * 1000;
  for (int put = 0;;) {
    if (!session.device->Present()) {
      context->error_str = "usb bulk write failed";
      return -1;
    }
    Plugged& plugged = *session.device->plugged;
    ChipModel& chip = plugged.chip;
    if (!chip.BitBang()) return size;  // the UART sends them on TXD
    RunChip(plugged);
    const int taken = chip.Accept(data + put, size - put, NowUs());
    put += taken;
    session.accepted += taken;
    max_outstanding_ =
        std::max(max_outstanding_, static_cast<int>(session.accepted - session.delivered));
    RunChip(plugged);
    if (put == size) return size;
    if (clock_ != nullptr || NowUs() >= deadline) {
      context->error_str = "usb bulk write failed";
      return -1;
    }
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    lock.lock();
  }
}

// One packet from the chip: as many samples as a packet brings as soon as it has them, else
// what it has when its latency timer runs out, which may be nothing. On the virtual clock the
// first packet of a transfer ends no sooner than the host's exchange time after its start, and
// the clock moves to the packet's end.
std::vector<uint8_t> FtdiModel::NextPacket(std::unique_lock<std::mutex>& lock, Plugged& plugged,
                                           bool first) {
  ChipModel& chip = plugged.chip;
  const int full = std::min(kPacketSamples, chip.Setup().samples_per_packet);
  const int64_t timer = plugged.last_packet_us + int64_t{plugged.latency_ms} * 1000;
  if (clock_ == nullptr) {
    for (;;) {
      RunChip(plugged);
      if (chip.Unread() >= full || NowUs() >= timer || !plugged.present) break;
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      lock.lock();
    }
  } else {
    int64_t end = clock_->now_us + (first ? chip.Setup().host_exchange_us : 0);
    RunChip(plugged, end);
    if (chip.Unread() < full && end < timer) {
      end = std::min(timer, chip.WhenUnread(full).value_or(timer));
      RunChip(plugged, end);
    }
    clock_->now_us = end;
  }
  std::vector<uint8_t> packet(std::min(chip.Unread(), full));
  chip.Read(packet.data(), static_cast<int>(packet.size()), NowUs());
  plugged.last_packet_us = NowUs();
  return packet;
}

// As libftdi's ftdi_read_data: what its buffer holds first, then bulk transfers of up to its
// chunk size, each ended by a packet that is not full; a transfer that brings no sample ends
// the call.
int FtdiModel::Read(ftdi_context* context, unsigned char* data, int size) {
  std::unique_lock lock(mutex_);
  Session& session = sessions_[context];
  if (session.device == nullptr) return kUsbUnavailable;
  int offset = 0;
  const auto hand_over = [&] {
    while (offset < size && !session.leftover.empty()) {
      data[offset++] = session.leftover.front();
      session.leftover.pop_front();
    }
  };
  hand_over();
  while (offset < size) {
    if (!session.device->Present()) {
      context->error_str = "usb bulk read failed";
      return LIBUSB_ERROR_NO_DEVICE;
    }
    ++transfers_;
    const int packets = std::max(1, static_cast<int>(session.chunk) / kPacketSize);
    size_t brought = 0;
    for (int packet = 0; packet < packets; ++packet) {
      Plugged& plugged = *session.device->plugged;
      const std::vector<uint8_t> samples = NextPacket(lock, plugged, packet == 0);
      session.leftover.insert(session.leftover.end(), samples.begin(), samples.end());
      brought += samples.size();
      if (samples.size() <
          static_cast<size_t>(std::min(kPacketSamples, plugged.chip.Setup().samples_per_packet))) {
        break;
      }
    }
    if (brought == 0) break;
    hand_over();
  }
  session.delivered += offset;
  return offset;
}

int FtdiModel::ReadEeprom(ftdi_context* context) {
  std::lock_guard lock(mutex_);
  Session& session = sessions_[context];
  if (session.device == nullptr) return -2;
  if (!session.device->Present() || !session.device->plugged->chip.Setup().eeprom_invert) {
    context->error_str = "reading eeprom failed";
    return -1;
  }
  return 0;
}

int FtdiModel::EepromValue(ftdi_context* context, ftdi_eeprom_value name, int* value) {
  std::lock_guard lock(mutex_);
  Session& session = sessions_[context];
  if (session.device == nullptr || name != INVERT) return -1;
  *value = session.device->plugged->chip.Setup().eeprom_invert.value_or(0);
  return 0;
}

}  // namespace fake
