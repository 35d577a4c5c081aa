// What the port library says, as kinds with their parameters: a device path, a figure, an
// errno, libftdi's code. Each is said on stderr in English (EnglishReport.h) and kept in the
// log for the window, which says it in its own words. The log keeps the kind, never a text.
//
// A new kind is a struct in one of the variants below; the compiler then asks for its English
// rendering and the window's, which visit every kind by its type.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace hardware {

namespace report {

// Why a device cannot be used as a port: at its open, or when it is back after a loss.
// kAnotherDevice: the line goes on with what to do instead, choose another device or map the
// port to one; the others carry their own advice or need none.
struct NoSuchDevice {
  static constexpr bool kAnotherDevice = true;
};
struct NoPermission {
  static constexpr bool kAnotherDevice = false;
};
// Another program holds it.
struct Busy {
  static constexpr bool kAnotherDevice = false;
};
// A /dev/ttyS<n> without a UART behind it.
struct NoUart {
  static constexpr bool kAnotherDevice = true;
};
// Any other errno of the open.
struct OpenFailed {
  static constexpr bool kAnotherDevice = true;
  int error = 0;
};
// The system console, or a virtual console or a node for another terminal.
struct NeverDriven {
  static constexpr bool kAnotherDevice = true;
  bool system_console = false;
};
// TIOCEXCL failed.
struct NotExclusive {
  static constexpr bool kAnotherDevice = true;
  int error = 0;
};
struct NoModemLines {
  static constexpr bool kAnotherDevice = true;
};
// Raw 9600 8N1 cannot be set.
struct NotRaw {
  static constexpr bool kAnotherDevice = true;
  int error = 0;
};
struct NoMemoryForChip {
  static constexpr bool kAnotherDevice = false;
};
// libftdi's enumeration failed: its code and its own words.
// What one of libftdi's return values means for the call that gave it (FtdiCodes in the
// chip's room tells them apart), for the window's words; kUnknown keeps the code alone.
enum class UsbProblem {
  kUnknown,
  kNoMemory,
  kDeviceList,
  kDeviceDescriptor,
  kConfiguration,
  kLibusbOpen,
  kReset,
  kBaudrate,
  kConfigDescriptor,
  kDetach,
  kReadConfiguration,
  kReadLatency,
  kModemLines,
  kUnavailable,
  kLatencyRange,
  kLatency,
  kReadBuffer,
  kBitMode,
  kBadBaudrate,
};
struct UsbNotSearchable {
  static constexpr bool kAnotherDevice = true;
  int code = 0;
  UsbProblem problem = UsbProblem::kUnknown;
  std::string words;
};
// The chip's USB device at `bus` and `address` is not the user's.
struct NoUsbAccess {
  static constexpr bool kAnotherDevice = false;
  int bus = 0;
  int address = 0;
};
// Two chips with the serial number asked for.
struct SameSerial {
  static constexpr bool kAnotherDevice = false;
  int bus = 0;
  int address = 0;
  int other_bus = 0;
  int other_address = 0;
};
// An FTDI chip the port does not drive directly.
struct NotDrivable {
  static constexpr bool kAnotherDevice = false;
  uint16_t product_id = 0;
  uint16_t bcd_device = 0;
  bool old_ft232 = false;  // an FT232BM or older, without synchronous bit-bang mode
  std::string chip;        // "FT2232", "FT4232H", "FT232H"; empty for another chip
};
// libusb_open of the chip failed, with the errno its code stands for.
struct UsbOpenFailed {
  static constexpr bool kAnotherDevice = true;
  int error = 0;
};
// The libftdi calls of a claim, each with codes of its own.
enum class UsbStep {
  kOpen,          // ftdi_usb_open_dev
  kModemLines,    // ftdi_setdtr_rts
  kLatencyTimer,  // ftdi_set_latency_timer
  kChunkSize,     // ftdi_read_data_set_chunksize
  kBitMode,       // ftdi_set_bitmode
  kStep,          // ftdi_set_baudrate, which sets the bit-bang step
};
struct UsbStepFailed {
  static constexpr bool kAnotherDevice = true;
  UsbStep step = UsbStep::kOpen;
  int code = 0;  // libftdi's return value
  UsbProblem problem = UsbProblem::kUnknown;
  std::string words;  // libftdi's own words for it
};
// The first exchange in synchronous bit-bang mode failed.
struct NoBitBangAnswer {
  static constexpr bool kAnotherDevice = true;
  int error = 0;
};

using OpenReason =
    std::variant<NoSuchDevice, NoPermission, Busy, NoUart, OpenFailed, NeverDriven, NotExclusive,
                 NoModemLines, NotRaw, NoMemoryForChip, UsbNotSearchable, NoUsbAccess, SameSerial,
                 NotDrivable, UsbOpenFailed, UsbStepFailed, NoBitBangAnswer>;

// Why a device is never a port's, whatever happens: it is not mapped when chosen.
struct ControlCharacter {};
struct BlankAtEnd {};
struct ChipWithoutSerial {};  // "ftdi:" alone
struct NotAbsolute {};
using ChoiceReason =
    std::variant<ControlCharacter, BlankAtEnd, ChipWithoutSerial, NotAbsolute, NeverDriven>;

// Why a choice was not written into the port map file.
struct NoHomeFolder {};
struct FolderNotCreated {
  std::string folder;
  int error = 0;
};
struct TargetNotRegular {
  std::string path;
};
struct TargetNotReadable {
  std::string path;
  int error = 0;
};
struct TemporaryNotCreated {
  std::string folder;
  int error = 0;
};
struct NotWritten {
  std::string path;
  int error = 0;
};
// It holds lines, none of them a comment or a setting velkor reads: someone else's file.
struct NotVelkorsFile {
  std::string path;
};
using KeepProblem =
    std::variant<NoHomeFolder, FolderNotCreated, TargetNotRegular, TargetNotReadable,
                 TemporaryNotCreated, NotWritten, NotVelkorsFile>;

// The lines about one port.
struct Refused {
  OpenReason why;
};
// The device went away. `unstable_name`: a USB adapter named by a name that another adapter may
// get when it is plugged in again.
struct Lost {
  int error = 0;
  bool unstable_name = false;
};
// The device fails again right after each open; it is tried up to every `longest_retry_s`.
struct FailsAgain {
  int error = 0;
  int longest_retry_s = 0;
};
struct Back {};
struct BackBut {
  OpenReason why;
};
// A line call failed with an error that is not the device going away.
struct LineCallFailed {
  int error = 0;
};
// What one converter read costs on the port, from the timed line calls of its open.
struct ReadCost {
  int64_t write_us = 0;     // one line write
  int64_t read_us = 0;      // one line read
  int64_t lag_us = 0;       // how late the inputs show a change
  int64_t settle_us = 0;    // how long each read waits for them; 0 when they are not late
  double converter_us = 0;  // one converter read
  double native_us = 0;     // the same on a native port
};
// What one converter read costs on a chip that runs it as one batch, from its open: the step
// each primitive holds its level, whether the chip's clock could be timed (else the step is
// that of the fastest clock a chip may have, and longer on this one), and a read's batch timed.
struct BatchedReadCost {
  double step_us = 0;
  bool timed = true;
  double read_us = 0;
  double native_us = 0;  // the same read on a native port
};
// SDA stays low through the bus clear's nine clocks.
struct SdaHeldLow {};
// A chip's hand-back to the kernel's driver failed at a step: its lines may not be idle, or
// the driver may not have it back.
enum class HandBackStep {
  kIdleLines,   // the exchange of the idle byte
  kModemLines,  // ftdi_setdtr_rts
  kUartMode,    // ftdi_set_bitmode with BITMODE_RESET
  kClose,       // ftdi_usb_close
};
struct NotHandedBack {
  HandBackStep step = HandBackStep::kIdleLines;
  int code = 0;       // libftdi's return value, or the exchange's errno
  std::string words;  // libftdi's own words for it; empty for the exchange
};
struct NotChosen {
  ChoiceReason why;
};
// Chosen for this run, not kept for the next start.
struct NotKept {
  KeepProblem why;
};

// The lines about no one port.
struct PortMapNotRegular {
  std::string path;
};
struct PortMapNotReadable {
  std::string path;
  int error = 0;
};
struct PortMapBadLines {
  std::string path;
  std::vector<int> lines;  // numbered from 1
};
struct ConsoleListNotReadable {
  std::string path;
};

using Kind =
    std::variant<Refused, Lost, FailsAgain, Back, BackBut, LineCallFailed, ReadCost,
                 BatchedReadCost, SdaHeldLow, NotHandedBack, NotChosen, NotKept, PortMapNotRegular,
                 PortMapNotReadable, PortMapBadLines, ConsoleListNotReadable>;

// Where velkor's udev rule for the FTDI chips is installed.
inline constexpr char kUdevRule[] = "/usr/lib/udev/rules.d/60-velkor-ftdi.rules";

// "0403:6010, bcdDevice 0x0700"
std::string UsbId(uint16_t product_id, uint16_t bcd_device);

// A time in milliseconds as the lines give it: two significant digits up to 10 ms, whole
// milliseconds above; `under` below 0.01 ms, with the number 0.01. The decimal point is
// `point`, whatever the C library's locale says.
struct MsFigure {
  bool under = false;
  std::string number;
};
MsFigure MsFigureOf(double us, char point);
// A figure with two significant digits, such as 20 or 0.81, with the decimal point `point`.
std::string TwoDigitsOf(double value, char point);

}  // namespace report

struct PortReport {
  report::Kind kind;
};

// The device went away: a loss, which the window keeps in sight after later lines.
bool IsLoss(const PortReport& report);
// What one converter read costs on a device: a tty's figures or a chip's batch.
bool IsReadCost(const PortReport& report);

// The visitor of a kind: one function for each of its types.
template <class... Functions>
struct Overloaded : Functions... {
  using Functions::operator()...;
};
// For compilers that do not deduce an aggregate's arguments yet.
template <class... Functions>
Overloaded(Functions...) -> Overloaded<Functions...>;

}  // namespace hardware
