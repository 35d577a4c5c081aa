/*
 * Turns each PortReport kind into the English text that stderr prints after "COM<n> (<path>): ".
 * EnglishText visits the report's variant and hands each alternative to a helper. Refusals pass
 * through RefusalText, which adds UseAnother's advice only where the reason's kAnotherDevice asks
 * for another device. Times go through MsFigureOf with '.' and errno values through ErrorInEnglish
 * in the C locale, so the words do not follow the user's locale. KeepProblemText gives the same
 * keep-problem texts to callers outside a report.
 */
#include "EnglishReport.h"

#include <locale.h>

#include <cstring>
#include <string>

namespace hardware {

namespace {

using namespace report;

// e.g. 5 us gives "under 0.01 ms", 650 us "about 0.65 ms", 25400 us "about 25 ms".
std::string Ms(double us) {
  const MsFigure figure = MsFigureOf(us, '.');
  return (figure.under ? "under " : "about ") + figure.number + " ms";
}

std::string Why(int error) {
  return "(" + ErrorInEnglish(error) + ")";
}

std::string UsbPlace(int bus, int address) {
  return "bus " + std::to_string(bus) + ", device " + std::to_string(address);
}

// What to do instead: choose the device the interface is on in the window, or map the port
// name to it, or to sim.
std::string UseAnother(int port) {
  // e.g. port 3 names COM3 and HARDWARE_COM3 in both pieces of advice.
  const std::string name = "COM" + std::to_string(port);
  return "right-click " + name + " in the window and choose the device the interface is on, or " +
         "set HARDWARE_" + name + "=/dev/serial/by-id/... (or =sim) before the start";
}

std::string NeverDrivenText(const NeverDriven& never) {
  return never.system_console ? "the system console, never driven"
                              : "a virtual console or a node for another terminal, never driven";
}

// The modem-line, latency-timer and chunk-size steps share one text; the empty string after the
// switch is returned for a value outside the enumerators.
std::string StepText(UsbStep step) {
  switch (step) {
    case UsbStep::kOpen:
      return "cannot be opened over USB";
    case UsbStep::kModemLines:
    case UsbStep::kLatencyTimer:
    case UsbStep::kChunkSize:
      return "cannot be set up over USB";
    case UsbStep::kBitMode:
      return "cannot be put in synchronous bit-bang mode";
    case UsbStep::kStep:
      return "cannot set the bit-bang step";
  }
  return {};
}

std::string ReasonText(const OpenReason& why) {
  // Each lambda must return std::string, those returning a literal through an explicit return
  // type, because std::visit needs every alternative to yield one type.
  return std::visit(
      Overloaded{
          [](const NoSuchDevice&) -> std::string { return "no such device"; },
          [](const NoPermission&) -> std::string {
            return "permission denied; add yourself to the dialout group and log in again";
          },
          [](const Busy&) -> std::string {
            return "busy, another program holds it; stop ModemManager or whatever holds it";
          },
          [](const NoUart&) -> std::string { return "no serial port hardware behind this device"; },
          [](const OpenFailed& failed) { return ErrorInEnglish(failed.error); },
          [](const NeverDriven& never) { return NeverDrivenText(never); },
          [](const NotExclusive& failed) {
            return "cannot be made exclusive (TIOCEXCL: " + ErrorInEnglish(failed.error) + ")";
          },
          [](const NoModemLines&) -> std::string { return "not a serial port with modem lines"; },
          [](const NotRaw& failed) { return "cannot be set to raw 9600 8N1 " + Why(failed.error); },
          [](const NoMemoryForChip&) -> std::string {
            return "libftdi has no memory for the chip";
          },
          [](const UsbNotSearchable& failed) {
            return "USB cannot be searched (" + failed.words + ")";
          },
          [](const NoUsbAccess& denied) {
            return "no access to the USB device (" + UsbPlace(denied.bus, denied.address) +
                   "); install velkor's udev rule (the package puts it in " + kUdevRule +
                   "), then unplug the adapter and plug it in again";
          },
          [](const SameSerial& twice) {
            return "two FTDI chips have this serial number, at " +
                   UsbPlace(twice.bus, twice.address) + " and at " +
                   UsbPlace(twice.other_bus, twice.other_address) +
                   "; unplug one of them, or name its tty instead";
          },
          [](const NotDrivable& chip) {
            const std::string id = " (" + UsbId(chip.product_id, chip.bcd_device) + ")";
            const std::string instead = "; name its tty instead";
            // old_ft232 is tested before the chip's name; an empty name then reads "an FTDI chip",
            // and a named one "an " followed by the name.
            if (chip.old_ft232) {
              return "an FT232BM or older" + id + ", which has no synchronous bit-bang mode" +
                     instead;
            }
            return (chip.chip.empty() ? std::string("an FTDI chip") : "an " + chip.chip) + id +
                   ", which velkor does not drive directly: only the FT232R and the FT231X" +
                   instead;
          },
          [](const UsbOpenFailed& failed) {
            return "cannot be opened over USB " + Why(failed.error);
          },
          [](const UsbStepFailed& failed) {
            return StepText(failed.step) + " (" + failed.words + ")";
          },
          [](const NoBitBangAnswer& failed) {
            return "does not answer in bit-bang mode " + Why(failed.error);
          },
      },
      why);
}

// The reason, and what to do instead where the reason asks for another device.
std::string RefusalText(const OpenReason& why, int port) {
  // kAnotherDevice is read from whichever reason type the variant holds, so every alternative must
  // declare it; when true, "; " and UseAnother's advice follow the reason.
  const bool another = std::visit([](const auto& reason) { return reason.kAnotherDevice; }, why);
  return ReasonText(why) + (another ? "; " + UseAnother(port) : "");
}

// Why a device named for a port was not taken; NeverDriven shares its text with the refusal of an
// open.
std::string ChoiceText(const ChoiceReason& why) {
  return std::visit(
      Overloaded{
          [](const ControlCharacter&) -> std::string {
            return "holds a control character or a line break";
          },
          [](const BlankAtEnd&) -> std::string { return "begins or ends in a blank"; },
          [](const ChipWithoutSerial&) -> std::string {
            return "names no chip: ftdi: takes the chip's USB serial number";
          },
          [](const NotAbsolute&) -> std::string { return "not an absolute path"; },
          [](const NeverDriven& never) { return NeverDrivenText(never); },
      },
      why);
}

// Used both for NotKept lines and by KeepProblemText, so both give the same words for a failed
// save.
std::string KeepText(const KeepProblem& why) {
  return std::visit(
      Overloaded{
          [](const NoHomeFolder&) -> std::string {
            return "no home folder to keep the port map in";
          },
          [](const FolderNotCreated& failed) {
            return "cannot create " + failed.folder + " " + Why(failed.error);
          },
          [](const TargetNotRegular& target) { return target.path + " is not a regular file"; },
          [](const TargetNotReadable& failed) {
            return "cannot read " + failed.path + " " + Why(failed.error);
          },
          [](const TemporaryNotCreated& failed) {
            return "cannot create a file in " + failed.folder + " " + Why(failed.error);
          },
          [](const NotWritten& failed) {
            return "cannot write " + failed.path + " " + Why(failed.error);
          },
          [](const NotVelkorsFile& file) {
            return file.path +
                   " is not velkor's: none of its lines is a comment or a setting velkor reads, "
                   "so it is left as it is";
          },
      },
      why);
}

std::string ReadCostText(const ReadCost& cost) {
  std::string text =
      "each line write takes " + Ms(cost.write_us) + " and each read " + Ms(cost.read_us);
  // The settling sentence appears only when reads wait for the input lines; with settle_us 0 the
  // write and read costs lead straight to the converter total.
  if (cost.settle_us > 0) {
    text += "; its input lines show a change " + Ms(cost.lag_us) +
            " after the write that made it has ended, and each read waits " + Ms(cost.settle_us) +
            " for them";
  }
  return text + "; so one converter read takes " + Ms(cost.converter_us) +
         " (a native port: " + Ms(cost.native_us) + ")";
}

std::string BatchedReadCostText(const BatchedReadCost& cost) {
  // e.g. step_us 16.67 prints "17 us", since TwoDigitsOf keeps two significant digits.
  const std::string step = TwoDigitsOf(cost.step_us, '.') + " us";
  return "driven directly in synchronous bit-bang mode, each read as one batch: " +
         (cost.timed ? "its clock is timed at the open, and each primitive holds its level for "
                       "one step of the chip, about " +
                           step
                     : "its clock could not be timed at the open, the host being slower than the "
                       "chip, so each primitive holds its level for one step as on the fastest "
                       "chip there is, at least " +
                           step + ", and the read is slower") +
         "; so one converter read takes " + Ms(cost.read_us) +
         " (a native port: " + Ms(cost.native_us) + ")";
}

std::string LostText(const Lost& lost, int port) {
  std::string text = "lost " + Why(lost.error) +
                     "; its lines read low until the device is back, then it is opened again by "
                     "itself";
  // The stable-link advice is added only when unstable_name marks the device's name as one that
  // may change when it is plugged in again.
  if (lost.unstable_name) {
    const std::string name = "COM" + std::to_string(port);
    text +=
        "; name a USB adapter by its stable link, which keeps its name when it is plugged "
        "in again: right-click " +
        name + " and choose its /dev/serial/by-id/ entry, or set HARDWARE_" + name +
        "=/dev/serial/by-id/...";
  }
  return text;
}

std::string NotHandedBackText(const NotHandedBack& failed) {
  const auto step = [&]() -> std::string {
    // kIdleLines carries an errno in code, shown through Why; the other steps carry the library's
    // own words.
    switch (failed.step) {
      case HandBackStep::kIdleLines:
        return "its lines could not be released " + Why(failed.code);
      case HandBackStep::kModemLines:
        return "its modem lines could not be set (" + failed.words + ")";
      case HandBackStep::kUartMode:
        return "its UART mode could not be set (" + failed.words + ")";
      case HandBackStep::kClose:
        return "it could not be closed (" + failed.words + ")";
    }
    return {};
  };
  return "not handed back cleanly: " + step() +
         "; unplug the adapter and plug it in again to give it back to its driver";
}

// Ends each line about a port map file that could not be used.
const char kKeepOthers[] = ", so the ports keep their other devices";

}  // namespace

std::string KeepProblemText(const report::KeepProblem& why) {
  return KeepText(why);
}

std::string ErrorInEnglish(int error) {
  // Made for each text: a line is said seldom, and nothing is kept for exit() to end.
  const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  // If no C locale can be made, the bare number is given, e.g. "error 5".
  if (c_locale == locale_t{}) return "error " + std::to_string(error);
  // The text is copied into a std::string before freelocale, so nothing refers to the locale once
  // it is freed.
  std::string text = strerror_l(error, c_locale);
  freelocale(c_locale);
  return text;
}

std::string EnglishText(const PortReport& report, int port) {
  return std::visit(
      Overloaded{
          [port](const Refused& refused) { return RefusalText(refused.why, port); },
          [port](const Lost& lost) { return LostText(lost, port); },
          [](const FailsAgain& again) {
            // e.g. longest_retry_s 60 ends the line with "up to every 60 s, and said when it is
            // back".
            return "fails again right after it is opened " + Why(again.error) +
                   "; it is tried again quietly, less and less often, up to every " +
                   std::to_string(again.longest_retry_s) + " s, and said when it is back";
          },
          [](const Back&) -> std::string { return "back, opened again"; },
          [port](const BackBut& back) { return "back, but " + RefusalText(back.why, port); },
          [](const LineCallFailed& failed) {
            return "a line call failed " + Why(failed.error) + "; that call reads low";
          },
          [](const ReadCost& cost) { return ReadCostText(cost); },
          [](const BatchedReadCost& cost) { return BatchedReadCostText(cost); },
          [](const SdaHeldLow&) -> std::string {
            return "SDA is held low by a device on the bus; nine clocks did not free it, so the "
                   "interface check fails; switch the interface's power off and on, or unplug "
                   "what holds the bus";
          },
          [](const NotHandedBack& failed) { return NotHandedBackText(failed); },
          [](const NotChosen& refused) { return "not chosen: " + ChoiceText(refused.why); },
          [](const NotKept& unkept) {
            return "chosen for this run, but not kept for the next start: " + KeepText(unkept.why);
          },
          [](const PortMapNotRegular& file) {
            return file.path + ": not a regular file" + kKeepOthers;
          },
          [](const PortMapNotReadable& file) {
            return "cannot read " + file.path + " " + Why(file.error) + kKeepOthers;
          },
          [](const PortMapBadLines& file) {
            std::string numbers;
            for (const int number : file.lines) {
              numbers += (numbers.empty() ? "" : ", ") + std::to_string(number);
            }
            return file.path + ": line " + numbers +
                   " not of the form COM<n>=<device or sim>, ignored; the other lines count";
          },
          [](const ConsoleListNotReadable& list) {
            return "cannot read the list of system consoles (" + list.path +
                   "), so a serial port that is the console is not recognised; make sure "
                   "neither a port's choice in the window nor HARDWARE_COMn names it";
          },
      },
      report.kind);
}

}  // namespace hardware
