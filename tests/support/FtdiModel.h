// FTDI chips on USB as a model behind the table of libftdi's calls (FtdiCalls.h), for tests
// and benchmarks: each call answers as libftdi 1.5 and libusb would, with their codes. The
// sysfs entries and tty nodes the kernel makes for a chip are kept in a scratch folder that
// the device folders point to while the model is installed; claiming a chip takes its tty
// away, as detaching the kernel's driver does, and closing it brings the tty back.
//
// The chips' step clock runs on the virtual clock given, which a bulk read moves on to the
// time its packet comes, at least the host's exchange time (ChipSetup) after its start; or,
// without one, in real time, as a chip does.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ChipModel.h"
#include "FtdiCalls.h"
#include "Rig.h"

namespace fake {

class FtdiModel {
 public:
  // Installs the model; nullptr runs the chips in real time. The scratch folder is `root`
  // when given, else a new one, removed at the end.
  explicit FtdiModel(VirtualClock* clock = nullptr, std::filesystem::path root = {});
  // Has the port library hand back every chip, then puts the real table and the system's
  // folders back.
  ~FtdiModel();
  FtdiModel(const FtdiModel&) = delete;
  FtdiModel& operator=(const FtdiModel&) = delete;

  // A chip plugged in, with the kernel's driver on it.
  ChipModel& Plug(ChipSetup setup);
  // Pulled out: every transfer on it fails from now on, and it is gone from the bus.
  void Pull(ChipModel& chip);
  // Pulled out once it has clocked `bytes` more bytes.
  void PullAfter(ChipModel& chip, int bytes);
  // Back, at the next device number.
  void PlugBackIn(ChipModel& chip);
  // The user has no access to its device node (no udev rule).
  void DenyAccess(ChipModel& chip, bool denied);
  // Its device cannot be opened for a while with this libusb error (0: it can again).
  void FailOpens(ChipModel& chip, int usb_error);
  // Another program has claimed its interface.
  void ClaimElsewhere(ChipModel& chip, bool claimed);
  // The chip stops taking bytes: writes stall, reads bring nothing.
  void Stop(ChipModel& chip, bool stopped);

  // What the chips saw: "open", "modem DTR=1 RTS=1", "bitmode SYNCBB 0x15", "bitmode RESET,
  // SCL high, SDA high" (the wires as they were before), "close".
  std::vector<std::string> Events(const ChipModel& chip) const;
  bool Claimed(const ChipModel& chip) const;
  // The claims of any chip so far.
  int Opens() const;
  // The USB timeouts and the driver's detach mode each open found, the last one's.
  int ReadTimeoutMs() const { return read_timeout_ms_; }
  int WriteTimeoutMs() const { return write_timeout_ms_; }
  bool ReattachesTheDriver() const { return reattaches_; }
  // How long the last open took from bit-bang mode to its last setting of the step.
  int64_t StepSetUs(const ChipModel& chip) const;
  // The most bytes that were written and whose samples had not been read, at any time.
  int MaxOutstanding() const { return max_outstanding_; }
  // Bulk transfers, each way, since the last ClearCounts.
  int Transfers() const { return transfers_; }
  void ClearCounts();

  // Every event is also appended to this file as it happens.
  void LogTo(std::filesystem::path file) { log_file_ = std::move(file); }
  const std::filesystem::path& Root() const { return root_; }

 private:
  struct Device;
  struct Plugged {
    explicit Plugged(ChipSetup setup) : chip(std::move(setup)) {}
    ChipModel chip;
    bool present = true;
    int address = 0;
    bool no_access = false;
    bool claimed_elsewhere = false;
    int open_error = 0;              // libusb's, for an open that fails
    std::optional<int64_t> pull_at;  // the clocked byte after which it goes
    ftdi_context* claimed_by = nullptr;
    unsigned latency_ms = 16;
    int64_t last_packet_us = 0;
    int64_t bitbang_at_us = 0;
    int64_t step_set_at_us = 0;
    std::vector<std::unique_ptr<Device>> devices;  // one each time it was plugged in
    std::vector<std::string> events;
  };
  struct Device {
    Plugged* plugged;
    int address;
    bool Present() const { return plugged->present && plugged->address == address; }
  };
  struct Session {
    Device* device = nullptr;
    std::deque<uint8_t> leftover;  // read from the chip, not yet handed to the caller
    unsigned chunk = 4096;
    int64_t accepted = 0;
    int64_t delivered = 0;
  };

  friend struct ModelCalls;

  static FtdiModel* Installed();
  int64_t NowUs() const;
  void Event(Plugged& plugged, const std::string& event);
  void Enter(Plugged& plugged);
  void WriteSysfs(const Plugged& plugged, bool with_tty) const;
  void RemoveSysfs(const Plugged& plugged) const;
  Device* DeviceOf(libusb_device* device) const;
  void RunChip(Plugged& plugged, std::optional<int64_t> until_us = std::nullopt);
  Plugged& Of(const ChipModel& chip) const;
  std::vector<uint8_t> NextPacket(std::unique_lock<std::mutex>& lock, Plugged& plugged, bool first);
  void Release(ftdi_context* context, Session& session);

  // The calls of the table.
  ftdi_context* NewContext();
  void FreeContext(ftdi_context* context);
  int FindAll(ftdi_device_list** list);
  int GetStrings(libusb_device* device, char* description, int description_size, char* serial,
                 int serial_size);
  int OpenChip(ftdi_context* context, libusb_device* device);
  int CloseChip(ftdi_context* context);
  int SetBitMode(ftdi_context* context, unsigned char mask, unsigned char mode);
  int SetLatency(ftdi_context* context, unsigned char milliseconds);
  int SetBaudrate(ftdi_context* context, int baudrate);
  int SetDtrRts(ftdi_context* context, int dtr, int rts);
  int SetChunkSize(ftdi_context* context, unsigned int size);
  int Write(ftdi_context* context, const unsigned char* data, int size);
  int Read(ftdi_context* context, unsigned char* data, int size);
  int ReadEeprom(ftdi_context* context);
  int EepromValue(ftdi_context* context, ftdi_eeprom_value name, int* value);
  int OpenHandle(libusb_device* device, libusb_device_handle** handle);

  VirtualClock* clock_;
  const int64_t started_us_;
  mutable std::mutex mutex_;
  std::deque<Plugged> chips_;
  std::map<ftdi_context*, Session> sessions_;
  int read_timeout_ms_ = 0;
  int write_timeout_ms_ = 0;
  bool reattaches_ = false;
  int opens_ = 0;
  int max_outstanding_ = 0;
  int transfers_ = 0;
  std::filesystem::path root_;
  bool own_root_ = false;
  std::filesystem::path log_file_;
};

}  // namespace fake
