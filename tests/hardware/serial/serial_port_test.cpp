// The real serial port code on pseudo-terminals: refusals, exclusive use, raw settings, one
// ioctl per line call, slow and late ports, pulled adapters.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "AnalogInputs.h"
#include "Board.h"
#include "ConsoleCheck.h"
#include "ConverterBoard.h"
#include "FakeSystemCalls.h"
#include "Hardware.h"
#include "HardwareSeam.h"
#include "LateLines.h"
#include "Pty.h"
#include "Rig.h"
#include "SerialPort.h"
#include "SerialPortTest.h"
#include "UsbAdapter.h"
#include "i2c_sio.h"

namespace {

namespace fs = std::filesystem;

using fake::SystemCalls;
using porttest::DeviceOf;
using porttest::Has;
using porttest::kModeText;
using porttest::Lines;
using porttest::SerialPortTest;
using porttest::WriteFile;
using Ioctl = SystemCalls::Ioctl;

// Tick() moves the virtual clock to exactly this far past the start of its read, however long the
// read took, so 25 ticks span 3 s and 100 ticks span 12 s.
constexpr int64_t kTickUs = 120'000;  // a 1-minute sweep

// Puts the first channel in the lowest byte. For example, {0x12, 0x5A, 0xA5, 0xFE} packs to
// 0xFEA55A12. The top byte is widened to Sample4 before its shift by 24, so that shift happens at
// Sample4's width rather than on a promoted int.
Sample4 Packed(const std::array<uint8_t, 4>& levels) {
  return levels[0] | levels[1] << 8 | levels[2] << 16 | static_cast<Sample4>(levels[3]) << 24;
}

// The fixture's fake calls start without modem lines, so the check fails with both lines low. The
// single stderr line is the whole advice, and CTS and DCD then read 0 rather than touching the
// port.
TEST_F(SerialPortTest, PtyIsNoSerialPortSoTheCheckFailsWithInputsLow) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(I2C_Init(9));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(I2C_Error, "SCL not high SDA not high ");
  EXPECT_EQ(err, "COM9 (" + pty_ +
                     "): not a serial port with modem lines; right-click COM9 in the window and "
                     "choose the device the interface is on, or set "
                     "HARDWARE_COM9=/dev/serial/by-id/... (or =sim) before the start\n");
  EXPECT_EQ(CTS(), 0);
  EXPECT_EQ(DCD(), 0);
}

// One way a port is refused. `arrange` sets up the fake calls and may replace the path put in
// HARDWARE_COM9. Every entry of `phrases` must appear in the single stderr line.
struct Refusal {
  const char* name;
  std::function<void(SystemCalls&, std::string& path)> arrange;
  std::vector<std::string> phrases;
  bool opened = true;           // false: refused before the device was opened
  std::string shown{};          // the path as the line shows it, when not as given
  bool hangup_cleared = false;  // the one change a refusal makes: HUPCL off before the close
};

// For each refusal: OPENCOM gives 0, both inputs read 0, and exactly one line starts with "COM9
// (path): ". The port is left as it was: no modem line driven, not exclusive, and each successful
// open is closed.
TEST_F(SerialPortTest, PortThatCannotBeUsedGetsOneLineAndIsLeftAsItWas) {
  fake::Pty console;
  // The console list names terminals without "/dev/", as in "ttyS0", so the second pty is written
  // in that form.
  const std::string console_name = console.SlavePath().substr(std::string("/dev/").size());
  // A node refused by its number alone, before it is opened.
  const auto never_opened = [this](const char* name, dev_t device) {
    return Refusal{name,
                   [this, device](SystemCalls& c, std::string&) { c.node_device[pty_] = device; },
                   {"a virtual console or a node for another terminal, never driven"},
                   false};
  };
  // Most entries leave `opened` true and `hangup_cleared` false. Only the modem-lines case expects
  // the one settings write.
  const std::vector<Refusal> refusals = {
      {"missing",
       [](SystemCalls&, std::string& path) { path = "/nonexistent/ttyX"; },
       {"no such device; right-click COM9 in the window",
        "or set HARDWARE_COM9=/dev/serial/by-id/... (or =sim)"},
       false},
      {"control characters in the path",
       [](SystemCalls&, std::string& path) { path = "/nonexistent\nCOM1 (/dev/ttyS0): ok\\"; },
       {"no such device"},
       false,
       "/nonexistent\\x0aCOM1 (/dev/ttyS0): ok\\x5c"},
      {"permission",
       [](SystemCalls& c, std::string&) { c.fail_with["open"] = EACCES; },
       {"permission denied", "dialout group"}},
      {"busy on open",
       [](SystemCalls& c, std::string&) { c.fail_with["open"] = EBUSY; },
       {"busy", "stop ModemManager"}},
      {"busy on lock",
       [](SystemCalls& c, std::string&) { c.fail_with["flock"] = EWOULDBLOCK; },
       {"busy", "stop ModemManager"}},
      {"no modem lines",
       [this](SystemCalls&, std::string&) { SetHangUpOnClose(); },
       {"not a serial port with modem lines", "right-click COM9", "HARDWARE_COM9="},
       true,
       "",
       true},
      {"native node, no UART: open fails",
       [this](SystemCalls& c, std::string&) {
         // The node gets a native port's number, so open failing with EIO is described as missing
         // hardware rather than as a lost port.
         c.node_device[pty_] = makedev(4, 65);
         c.fail_with["open"] = EIO;
       },
       {"no serial port hardware behind this device", "right-click COM9", "HARDWARE_COM9="}},
      {"native node, no UART: the lines fail",
       [this](SystemCalls& c, std::string&) {
         c.node_device[pty_] = makedev(4, 65);
         // The open succeeds here, and it is the first modem-line read that fails with EIO.
         c.modem = true;
         c.fail_with["TIOCMGET"] = EIO;
       },
       {"no serial port hardware behind this device"}},
      {"not exclusive",
       [](SystemCalls& c, std::string&) {
         c.modem = true;
         // The strerror text of EPERM must appear in parentheses after the request's name.
         c.fail_with["TIOCEXCL"] = EPERM;
       },
       {"cannot be made exclusive (TIOCEXCL: Operation not permitted)"}},
      {"line settings",
       [](SystemCalls& c, std::string&) {
         c.modem = true;
         // The open and the exclusive lock succeed; the refusal comes when the raw 9600 8N1
         // settings are written.
         c.fail_with["tcsetattr"] = EIO;
       },
       {"cannot be set to raw 9600 8N1", "Input/output error"}},
      {"console by its node",
       [this](SystemCalls&, std::string&) {
         // The list names the pty itself after another console, so the refusal comes from the node
         // name before any open.
         WriteFile(dir_ / "console", "tty0 " + pty_.substr(std::string("/dev/").size()) + "\n");
       },
       {"the system console, never driven; right-click COM9"},
       false},
      {"console behind the descriptor",
       [&](SystemCalls& c, std::string&) {
         // The path is still the pty, but TIOCGDEV answers with the other pty's device number,
         // which the list names. The descriptor reaches a console even though its node looks
         // harmless.
         c.modem = true;
         WriteFile(dir_ / "console", console_name + "\n");
         c.tty_device = DeviceOf(console.SlavePath());
       },
       {"the system console, never driven"}},
      never_opened("/dev/tty", makedev(5, 0)),
      never_opened("/dev/console", makedev(5, 1)),
      never_opened("/dev/tty0", makedev(4, 0)),
      never_opened("/dev/tty63", makedev(4, 63)),
  };
  // Each refusal starts from fresh fake calls and the fixture's console list, because some entries
  // rewrite that list.
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    calls_ = {};
    WriteFile(dir_ / "console", "ttyS0\n");
    std::string path = pty_;
    refusal.arrange(calls_, path);
    // OPENCOM takes COM9's device from this variable, so setting it here is how a refusal's path
    // reaches the port code.
    setenv("HARDWARE_COM9", path.c_str(), 1);

    testing::internal::CaptureStderr();
    EXPECT_EQ(OPENCOM(kModeText), 0);
    EXPECT_EQ(CTS(), 0);
    EXPECT_EQ(DCD(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(err), 1) << err;
    // Control characters are shown as \x escapes, the backslash included. A newline in a path
    // therefore cannot start a second line that looks like another port's report.
    const std::string shown = refusal.shown.empty() ? path : refusal.shown;
    EXPECT_EQ(err.rfind("COM9 (" + shown + "): ", 0), 0u) << err;
    for (const std::string& phrase : refusal.phrases) {
      EXPECT_TRUE(Has(err, phrase)) << phrase << " in " << err;
    }

    // A refusal decided by name or number must come before any open.
    if (!refusal.opened) {
      EXPECT_EQ(calls_.count["open"], 0);
    }
    // The open count includes the attempt the fake failed, and that attempt has nothing to close.
    // In the EACCES case, for example, one open is counted and zero closes are expected.
    EXPECT_EQ(calls_.count["close"], calls_.count["open"] - calls_.fail_with.count("open"));
    // HUPCL is cleared so that closing a pty set to hang up does not drop its lines. That is the
    // only written change: the master still shows CS8 and CREAD as the pty had them.
    if (refusal.hangup_cleared) {
      ASSERT_EQ(calls_.settings_written.size(), 1u);
      EXPECT_EQ(calls_.settings_written.front().c_cflag & HUPCL, 0u);
      termios left{};
      ASSERT_EQ(tcgetattr(terminal_.Master(), &left), 0);
      EXPECT_EQ(left.c_cflag & (HUPCL | CSIZE | CREAD), tcflag_t{CS8 | CREAD});
    } else {
      EXPECT_TRUE(calls_.settings_written.empty());
    }
    // The check uses a descriptor of its own, so a TIOCEXCL left behind by the refused open would
    // show here.
    EXPECT_FALSE(LeftExclusive());
    // A refused port must never have a modem line set or cleared.
    for (const Ioctl& call : calls_.ioctls) {
      EXPECT_NE(call.request, TIOCMBIS);
      EXPECT_NE(call.request, TIOCMBIC);
    }
  }
}

// The second open is refused as busy while the first still holds the node. The first keeps driving
// its lines, as the loopback of DTR to CTS shows.
TEST_F(SerialPortTest, SecondOpenOfAPortInUseIsBusyAndTheFirstKeepsWorking) {
  calls_.modem = true;
  testing::internal::CaptureStderr();
  auto first = hardware::SerialPort::Open(9, pty_);
  auto second = hardware::SerialPort::Open(9, pty_);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(Lines(err), 1);
  EXPECT_TRUE(Has(err, "busy, another program holds it")) << err;

  first->SetDtr(false);
  EXPECT_EQ(first->Cts(), 0);
  first->SetDtr(true);
  EXPECT_EQ(first->Cts(), 1);

  // Destroying the first port releases its lock and exclusivity, so a new open succeeds.
  first.reset();
  EXPECT_NE(hardware::SerialPort::Open(9, pty_), nullptr);
}

// Two opens, one line: the failure to read the list is reported once per run, and the port is
// still opened.
TEST_F(SerialPortTest, UnreadableConsoleListIsSaidOnceAndPortsStillOpen) {
  hardware::SetConsoleListPath(dir_ / "no-such-list");
  calls_.modem = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(OPENCOM(kModeText), 1);
  EXPECT_EQ(OPENCOM(kModeText), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_TRUE(Has(err, "cannot read the list of system consoles")) << err;
}

TEST_F(SerialPortTest, TerminalThatCannotSayItsDeviceIsJudgedByItsNode) {
  // Either error is taken as the device question being unanswerable. The port is judged by its
  // node and still opens.
  for (const int error : {ENOTTY, EINVAL}) {
    SCOPED_TRACE(error);
    calls_ = {};
    calls_.modem = true;
    calls_.fail_with["TIOCGDEV"] = error;
    EXPECT_EQ(OPENCOM(kModeText), 1);
  }
}

TEST_F(SerialPortTest, OpensExclusiveRawAndWithoutFlowControlOrHangUp) {
  calls_.modem = true;
  ASSERT_EQ(OPENCOM(kModeText), 1);
  // O_NONBLOCK keeps the open from waiting on carrier, and O_CLOEXEC keeps the descriptor out of
  // child programs.
  EXPECT_EQ(calls_.open_flags, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_EQ(calls_.count["flock"], 1);
  // Which device the descriptor reaches is asked before anything is changed; right after
  // it the port is made exclusive, before it is set up.
  ASSERT_GE(calls_.ioctls.size(), 2u);
  // Each Ioctl pairs a request with its argument, here 0 for both requests.
  EXPECT_EQ(calls_.ioctls[0], (Ioctl{TIOCGDEV, 0}));
  EXPECT_EQ(calls_.ioctls[1], (Ioctl{TIOCEXCL, 0}));

  // The settings read started with HUPCL, as a serial port's do; the ones written have none.
  ASSERT_EQ(calls_.settings_written.size(), 1u);
  // Exactly one settings write is made, and it is checked field by field against raw 9600 8N1.
  const termios& written = calls_.settings_written.front();
  EXPECT_EQ(written.c_cflag & HUPCL, 0u);
  EXPECT_EQ(cfgetospeed(&written), B9600);
  EXPECT_EQ(cfgetispeed(&written), B9600);
  // The flags mean 8 data bits, no parity, one stop bit, modem status ignored for the open,
  // receiver on, and no RTS/CTS flow control.
  EXPECT_EQ(written.c_cflag & (CSIZE | PARENB | CSTOPB | CLOCAL | CREAD | CRTSCTS),
            tcflag_t{CS8 | CLOCAL | CREAD});
  // No XON/XOFF flow control and no CR-to-NL mapping on input.
  EXPECT_EQ(written.c_iflag & (IXON | IXOFF | IXANY | ICRNL), 0u);
  // Non-canonical mode with no echo and no signal characters.
  EXPECT_EQ(written.c_lflag & (ICANON | ECHO | ISIG), 0u);

  // The pty pair shares one set of line settings, so the master shows what the port set.
  termios settings{};
  // The master reads the settings back to confirm the write reached the terminal, not just the
  // fake's record of it.
  ASSERT_EQ(tcgetattr(terminal_.Master(), &settings), 0);
  EXPECT_EQ(cfgetospeed(&settings), B9600);
  EXPECT_EQ(settings.c_cflag & (CSIZE | CLOCAL | CRTSCTS | HUPCL), tcflag_t{CS8 | CLOCAL});
}

// A line primitive must cost exactly one ioctl and no clock read. Any extra work here is paid on
// every one of a converter read's steps.
TEST_F(SerialPortTest, EachLineCallIsExactlyOneIoctlWithoutAClockRead) {
  calls_.modem = true;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(I2C_Init(9));  // its line calls are the ones timed
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  struct LineCall {
    const char* name;
    std::function<int32_t()> call;
    Ioctl ioctl;
    int32_t result;
  };
  // With modem lines and no wires, the fake echoes DTR on CTS and RTS on DCD, so each read follows
  // the write before it. Each drive returns 1.
  const std::vector<LineCall> line_calls = {
      {"DTR(0)", [] { return DTR(0); }, {TIOCMBIC, TIOCM_DTR}, 1},
      {"CTS low", [] { return CTS(); }, {TIOCMGET, 0}, 0},
      {"DTR(1)", [] { return DTR(1); }, {TIOCMBIS, TIOCM_DTR}, 1},
      {"CTS high", [] { return CTS(); }, {TIOCMGET, 0}, 1},
      {"RTS(0)", [] { return RTS(0); }, {TIOCMBIC, TIOCM_RTS}, 1},
      {"DCD low", [] { return DCD(); }, {TIOCMGET, 0}, 0},
      {"RTS(1)", [] { return RTS(1); }, {TIOCMBIS, TIOCM_RTS}, 1},
      {"DCD high", [] { return DCD(); }, {TIOCMGET, 0}, 1},
  };
  for (const LineCall& line_call : line_calls) {
    SCOPED_TRACE(line_call.name);
    // Counts are cleared before each call so that only that call's system calls are compared.
    calls_.count.clear();
    calls_.ioctls.clear();
    const int clock_reads = rig_->clock.now_reads;
    EXPECT_EQ(line_call.call(), line_call.result);
    EXPECT_EQ(calls_.count, (std::map<std::string, int>{{"ioctl", 1}}));
    EXPECT_EQ(calls_.ioctls, std::vector<Ioctl>{line_call.ioctl});
    // An unchanged read count on the virtual clock shows the call did not look at the time.
    EXPECT_EQ(rig_->clock.now_reads, clock_reads);
  }
}

TEST_F(SerialPortTest, WorkingInterfacePassesTheCheckThroughTheRealPortCode) {
  calls_.modem = true;
  EXPECT_TRUE(I2C_Init(9));
  EXPECT_EQ(I2C_Error, "");
}

// The figure of "... one converter read takes about 413 ms ...", in microseconds, or -1.
double ReadCostFigureUs(const std::string& line) {
  // Finds the first figure after "takes about" and before " ms", digits and dots only.
  std::smatch figure;
  if (!std::regex_search(line, figure, std::regex("one converter read takes about ([0-9.]+) ms"))) {
    // -1 makes the EXPECT_NEAR below fail whenever a line lacks the figure.
    return -1;
  }
  // For example, "413" becomes 413000 µs.
  return std::stod(figure[1]) * 1000;
}

TEST_F(SerialPortTest, ReadCostLineMatchesWhatAReadTakesAndIsSaidOncePerDevice) {
  struct Device {
    const char* name;
    fake::LateLines::CallTimes times;
    int64_t lag_us;
    bool line;
  };
  // `times` holds the write and read call costs. A line is expected whenever a call is slow or the
  // inputs report late, and none when both are zero.
  const std::vector<Device> devices = {
      {"neither slow", {0, 0}, 0, false},
      {"slow writes, fast reads that report late", {800, 0}, 1500, true},
      {"both slow", {800, 800}, 0, true},
      {"fast calls that report late", {0, 0}, 1500, true},
      {"slow reads alone", {0, 300}, 0, true},
  };
  const std::array<uint8_t, 4> levels = {0x12, 0x5A, 0xA5, 0xFE};
  for (const Device& device : devices) {
    SCOPED_TRACE(device.name);
    // Each device gets a new run, so the line it earns is not suppressed by an earlier device's.
    NewRun();
    sim::ConverterBoard board(std::make_shared<sim::HeldInputs>(levels));
    fake::LateLines lines(board, rig_->clock, device.lag_us, device.times);
    calls_.wires = &lines;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(I2C_Init(9));
    // The second check must not repeat the line the first one produced.
    ASSERT_TRUE(I2C_Init(9));  // start-up checks the port it found twice
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(err), device.line ? 1 : 0) << err;

    const int64_t start = Now();
    EXPECT_EQ(PCF8591_Read4(0x90, 0x44, 0xFF), Packed(levels));
    const double took_us = static_cast<double>(Now() - start);
    if (device.line) {
      // The stated figure must be within 20% of what one read then takes on the virtual clock.
      EXPECT_NEAR(ReadCostFigureUs(err), took_us, 0.2 * took_us) << err;
    }
  }
}

TEST_F(SerialPortTest, ReadCostLineSaysWhatWritesReadsAndLateInputsCost) {
  // With nothing on the bus the board's inputs follow the driven lines.
  sim::Board board;  // nothing on the bus: the lines loop back
  fake::LateLines lines(board, rig_->clock, 1500, {.write_us = 800, .read_us = 0});
  calls_.modem = true;
  calls_.wires = &lines;
  testing::internal::CaptureStderr();
  ASSERT_EQ(OPENCOM(kModeText), 1);
  // The native-port figure agrees with 426 steps of 10 µs each, as measured at the end of this
  // file.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "COM9 (" + pty_ +
                "): each line write takes about 0.8 ms and each read under 0.01 ms; its input "
                "lines show a change about 1.5 ms after the write that made it has ended, and "
                "each read waits about 2.4 ms for them; so one converter read takes about 413 ms "
                "(a native port: about 4.3 ms)\n");
}

TEST_F(SerialPortTest, FastPortOpensSilentlyNativeOrUsb) {
  for (const char* device_dir : {"devices/pnp0/00:04/tty/ttyS0",
                                 "devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0"}) {
    SCOPED_TRACE(device_dir);
    // The tree is cleared between cases because create_directory_symlink throws when the link
    // already exists.
    fs::remove_all(dir_ / "devices");
    fs::remove_all(dir_ / "dev");
    PlaceInDeviceTree(device_dir);
    calls_ = {};
    calls_.modem = true;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(I2C_Init(9));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

// One converter read as a 1-minute sweep makes it, then the rest of its tick.
uint32_t Tick(std::atomic<int64_t>& now) {
  // The start is taken before the read, so the time the read spent counts toward the tick instead
  // of adding to it.
  const int64_t start = now;
  const uint32_t sample = PCF8591_Read4(0x90, 0x44, 0xFF);
  now = start + kTickUs;
  return sample;
}

// The loopback answers every bit high; a port that reads low gives zeros.
constexpr uint32_t kGoodRead = 0xFFFFFFFF;

// A pulled adapter costs one failing call and then no more descriptor use. Reopen attempts are
// spaced out, and the port returns without any call from the program.
TEST_F(SerialPortTest, PulledAdapterIsLetGoAtOnceAndComesBackByItself) {
  calls_.modem = true;
  ASSERT_TRUE(I2C_Init(9));
  ASSERT_EQ(Tick(Now()), kGoodRead);

  testing::internal::CaptureStderr();
  // From here on, calls on the old descriptor fail and the node is gone.
  calls_.PullOut();
  calls_.count.clear();
  calls_.ioctls.clear();
  std::vector<int64_t> attempts;
  for (int tick = 0; tick < 25; ++tick) {  // 3 s
    const int before = calls_.count["stat"];
    EXPECT_EQ(Tick(Now()), 0u);
    // A reopen attempt shows as a stat of the node, so the tick that made one is noted.
    if (calls_.count["stat"] > before) attempts.push_back(Now());
  }
  const std::string lost = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(lost), 1) << lost;
  EXPECT_EQ(lost.rfind("COM9 (" + pty_ + "): lost (Input/output error)", 0), 0u) << lost;
  EXPECT_FALSE(Has(lost, "by-id")) << "a native port keeps its name";
  // One failing line call let the descriptor go; after it only the spaced reopen attempts.
  EXPECT_EQ(calls_.ioctls.size(), 1u);
  EXPECT_TRUE(calls_.open.empty());
  // Over 3 s with at least 250 ms between attempts, no more than 12 fit; 8 allows for the first
  // wait and tick rounding.
  ASSERT_GE(attempts.size(), 8u);
  EXPECT_LE(attempts.size(), 12u);
  for (size_t i = 1; i < attempts.size(); ++i) EXPECT_GE(attempts[i] - attempts[i - 1], 250'000);

  // Back, but held by another program for longer than a new node takes to settle: said
  // once, and tried again.
  testing::internal::CaptureStderr();
  calls_.PlugIn();
  // The node is back, but its lock is held, so each attempt fails at flock.
  calls_.fail_with["flock"] = EWOULDBLOCK;
  // 25 ticks, 3 s, with one line for the busy node rather than one per attempt.
  for (int tick = 0; tick < 25; ++tick) EXPECT_EQ(Tick(Now()), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "COM9 (" + pty_ +
                "): back, but busy, another program holds it; stop ModemManager or whatever "
                "holds it\n");

  testing::internal::CaptureStderr();
  calls_.fail_with.erase("flock");
  const int64_t back_at = Now();
  while (Tick(Now()) != kGoodRead) ASSERT_LT(Now() - back_at, 1'000'000);
  const std::string back = testing::internal::GetCapturedStderr();
  EXPECT_EQ(back, "COM9 (" + pty_ + "): back, opened again\n");
  // The read that came back was whole, within the retry interval and two ticks: the wait for
  // the next tick, and the tick that reads.
  EXPECT_LE(Now() - back_at, 250'000 + 2 * kTickUs);
  // One write for the first open and one for the reopen; the busy attempts wrote none.
  EXPECT_EQ(calls_.settings_written.size(), 2u);
  // The reopened descriptor drives the lines again: CTS follows DTR.
  DTR(0);
  EXPECT_EQ(CTS(), 0);
  DTR(1);
  EXPECT_EQ(CTS(), 1);
}

// While line calls keep coming closer together than the retry interval, the port is not reopened
// mid-transaction. A pause lets the reopen happen on the next call.
TEST_F(SerialPortTest, LostPortComesBackOnlyBetweenTransactions) {
  calls_.modem = true;
  ASSERT_EQ(OPENCOM(kModeText), 1);
  calls_.PullOut();
  testing::internal::CaptureStderr();
  DTR(1);
  calls_.PlugIn();
  calls_.count.clear();
  // Line calls 10 us apart for half a second: a transaction that runs on, never cut.
  for (int i = 0; i < 50'000; ++i) {
    DTR(1);
    DELAYUS(10);
  }
  EXPECT_EQ(calls_.count["open"], 0);
  // A 50 ms pause ends the transaction, so the next line call may reopen.
  DELAY(50);
  DTR(1);
  EXPECT_EQ(calls_.count["open"], 1);
  EXPECT_EQ(CTS(), 1);
  // One line for the loss and one for the return.
  EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()), 2);
}

// Only errors that mean the device is gone let the descriptor go. Any other error leaves it, and
// every call still tries it and reads low.
TEST_F(SerialPortTest, LineCallFailureLetsGoOnlyForAHangUp) {
  // The node sits under a USB device, so a loss message advises the port's by-id entry.
  PlaceInDeviceTree("devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0");
  struct Failure {
    int error;
    std::string line;
    bool let_go;
  };
  const std::vector<Failure> failures = {
      {EIO, "lost (Input/output error)", true},
      {ENXIO, "lost (No such device or address)", true},
      {ENODEV, "lost (No such device)", true},
      {EINVAL, "a line call failed (Invalid argument); that call reads low", false},
  };
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.error);
    calls_ = {};
    calls_.modem = true;
    ASSERT_EQ(OPENCOM(kModeText), 1);
    calls_.count.clear();
    // From here, every ioctl fails with this error.
    calls_.fail_with["ioctl"] = failure.error;
    testing::internal::CaptureStderr();
    // 200 line calls. When the descriptor is let go only the first reaches ioctl; otherwise all
    // 200 do, and the error is still said once.
    for (int i = 0; i < 100; ++i) {
      DTR(1);
      EXPECT_EQ(CTS(), 0);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(err), 1) << err;
    EXPECT_TRUE(Has(err, failure.line)) << err;
    EXPECT_EQ(Has(err, "right-click COM9 and choose its /dev/serial/by-id/ entry"), failure.let_go)
        << err;
    // An empty calls_.open goes with letting the descriptor go.
    EXPECT_EQ(calls_.open.empty(), failure.let_go);
    EXPECT_EQ(calls_.count["ioctl"], failure.let_go ? 1 : 200);
  }
}

struct UsbError {
  int error;
  const char* said;  // as stderr says it, in any locale
  bool pulled;       // else the adapter is still there: the error comes once
};

TEST_F(SerialPortTest, RawUsbErrorGivesOneLostLineAndTheAdapterComesBack) {
  std::vector<UsbError> cases;
  // Each error is tried with the adapter pulled and with the adapter still there.
  for (const auto& [error, said] : std::vector<std::pair<int, const char*>>{
           {EPROTO, "Protocol error"},
           {ETIMEDOUT, "Connection timed out"},
           {EPIPE, "Broken pipe"},
           {ESHUTDOWN, "Cannot send after transport endpoint shutdown"}}) {
    // `said` is compared with stderr as printed, and the run is not set to any locale.
    cases.push_back({error, said, true});
    cases.push_back({error, said, false});
  }
  for (const UsbError& usb : cases) {
    SCOPED_TRACE(std::string(usb.said) + (usb.pulled ? ", pulled" : ", there"));
    NewRun();
    ASSERT_TRUE(I2C_Init(9));
    ASSERT_EQ(Tick(Now()), kGoodRead);

    testing::internal::CaptureStderr();
    if (usb.pulled) {
      // Pulled: the node disappears and calls fail with this error for five ticks, then it
      // returns.
      calls_.PullOut(usb.error);
      for (int tick = 0; tick < 5; ++tick) Tick(Now());
      calls_.PlugIn();
    } else {
      // Still there: a single tick's calls fail, and the next open works at once.
      calls_.fail_with["ioctl"] = usb.error;
      Tick(Now());
      calls_.fail_with.erase("ioctl");
    }
    const int64_t back_at = Now();
    while (Tick(Now()) != kGoodRead) ASSERT_LT(Now() - back_at, 1'000'000);
    // Twenty more good ticks show it stays open, with no further lines.
    for (int tick = 0; tick < 20; ++tick) EXPECT_EQ(Tick(Now()), kGoodRead);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "COM9 (" + pty_ + "): lost (" + usb.said +
                  "); its lines read low until the device is back, then it is opened again by "
                  "itself\nCOM9 (" +
                  pty_ + "): back, opened again\n");
  }
}

// A port that fails again right after each reopen is retried at growing intervals up to 4 s. That
// is said once, and its recovery is still found within about one interval.
TEST_F(SerialPortTest, ErrorsRightAfterEachReopenAreSaidOnceAndRetriedLessOften) {
  // Line writes fail: each reopen passes the checks and fails at once in the lag measurement.
  // Every ioctl fails: each reopen fails in the open's own checks.
  for (const char* failing : {"TIOCMBIS", "ioctl"}) {
    SCOPED_TRACE(failing);
    NewRun();
    ASSERT_TRUE(I2C_Init(9));
    ASSERT_EQ(Tick(Now()), kGoodRead);

    testing::internal::CaptureStderr();
    calls_.fail_with[failing] = EPIPE;
    std::vector<int64_t> attempts;
    // 100 ticks make 12 s. The attempts are counted by the open calls they make.
    for (int tick = 0; tick < 100; ++tick) {  // 12 s
      const int before = calls_.count["open"];
      EXPECT_EQ(Tick(Now()), 0u);
      if (calls_.count["open"] > before) attempts.push_back(Now());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "COM9 (" + pty_ +
                  "): lost (Broken pipe); its lines read low until the device is back, then it "
                  "is opened again by itself\nCOM9 (" +
                  pty_ +
                  "): fails again right after it is opened (Broken pipe); it is tried again "
                  "quietly, less and less often, up to every 4 s, and said when it is back\n");
    // With gaps that grow to 4 s, 12 s holds between five and eight attempts.
    ASSERT_GE(attempts.size(), 5u);
    EXPECT_LE(attempts.size(), 8u);
    // Each gap is at least as long as the one before.
    for (size_t i = 2; i < attempts.size(); ++i) {
      EXPECT_GE(attempts[i] - attempts[i - 1], attempts[i - 1] - attempts[i - 2]);
    }
    // By the end the gap has reached the 4 s cap.
    EXPECT_GE(attempts.back() - attempts[attempts.size() - 2], 4'000'000);

    // Once the adapter works again it is back within the longest interval, and said once it
    // has stayed open.
    testing::internal::CaptureStderr();
    calls_.fail_with.erase(failing);
    const int64_t mended_at = Now();
    while (Tick(Now()) != kGoodRead) ASSERT_LT(Now() - mended_at, 4'500'000);
    for (int tick = 0; tick < 20; ++tick) EXPECT_EQ(Tick(Now()), kGoodRead);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "COM9 (" + pty_ + "): back, opened again\n");
  }
}

// A node that comes back but is not yet usable is retried without lines. Only a failure that
// outlasts the settling time, here a permission failure of 3 s, gets its own line.
TEST_F(SerialPortTest, NodeThatIsNotUsableYetWhenItComesBackIsWaitedForQuietly) {
  struct Settling {
    const char* name;
    std::string fail;
    int error;
    int64_t for_us;
    std::string line;  // besides "lost" and "back"; empty: none
  };
  // `for_us` is how long the failure lasts after the plug-in. Only the 3 s case is long enough to
  // be said.
  const std::vector<Settling> cases = {
      {"root's until udev sets dialout", "open", EACCES, 1'000'000, ""},
      {"probed by ModemManager", "open", EBUSY, 1'000'000, ""},
      {"held by another program", "flock", EWOULDBLOCK, 1'000'000, ""},
      {"no permission for good", "open", EACCES, 3'000'000,
       "back, but permission denied; add yourself to the dialout group and log in again"},
  };
  for (const Settling& settling : cases) {
    SCOPED_TRACE(settling.name);
    NewRun();
    ASSERT_TRUE(I2C_Init(9));
    testing::internal::CaptureStderr();
    calls_.PullOut();
    for (int tick = 0; tick < 5; ++tick) Tick(Now());

    calls_.PlugIn();
    calls_.fail_with[settling.fail] = settling.error;
    const int64_t plugged_at = Now();
    while (Now() - plugged_at < settling.for_us) EXPECT_EQ(Tick(Now()), 0u);
    calls_.fail_with.erase(settling.fail);
    while (Tick(Now()) != kGoodRead) ASSERT_LT(Now() - plugged_at, settling.for_us + 1'000'000);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string com9 = "COM9 (" + pty_ + "): ";
    const std::string said = settling.line.empty() ? "" : com9 + settling.line + "\n";
    EXPECT_EQ(err, com9 +
                       "lost (Input/output error); its lines read low until the device is back, "
                       "then it is opened again by itself\n" +
                       said + com9 + "back, opened again\n");
  }
}

// Another adapter at the same device number is described again. The change in its by-id name marks
// it as a new device.
TEST_F(SerialPortTest, AnotherAdapterAtTheSameDeviceNumberIsDescribedAgain) {
  calls_.modem = true;
  sim::Board board;
  // Calls that take 800 µs each make the port slow enough to earn a description line.
  fake::LateLines slow(board, rig_->clock, 0, 800);
  calls_.wires = &slow;
  testing::internal::CaptureStderr();
  fs::create_symlink(pty_, dir_ / "by-id" / "usb-Maker_Adapter_A1-if00-port0");
  EXPECT_TRUE(I2C_Init(9));
  EXPECT_TRUE(I2C_Init(9));
  // Two checks, one line: the same device is described once.
  EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()), 1);

  // Unplugged, and another adapter gets the same minor.
  fs::remove(dir_ / "by-id" / "usb-Maker_Adapter_A1-if00-port0");
  fs::create_symlink(pty_, dir_ / "by-id" / "usb-Maker_Adapter_B2-if00-port0");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(I2C_Init(9));
  EXPECT_TRUE(I2C_Init(9));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(err), 1) << err;
  // The new description carries the slow calls' figure.
  EXPECT_TRUE(Has(err, "each line write takes about 0.8 ms")) << err;
}

// The simulated converter behind the pty's modem lines, reporting its inputs `lag_us` late.
struct ConverterOnPort {
  // `lines` is built from `board` in the initializer list. That works because members are
  // constructed in declaration order, and `inputs` and `board` are declared before `lines`.
  ConverterOnPort(fake::SystemCalls& calls, fake::VirtualClock& clock, int64_t lag_us)
      : lines(board, clock, lag_us) {
    calls.modem = true;
    calls.wires = &lines;
  }
  // Reads twice and returns the second result, so the levels just set are the ones returned.
  Sample4 ReadLevels(const std::array<uint8_t, 4>& levels) {
    inputs->Set(levels);
    PCF8591_Read4(0x90, 0x44, 0xFF);  // the converter sends the previous conversion first
    return PCF8591_Read4(0x90, 0x44, 0xFF);
  }
  std::shared_ptr<sim::HeldInputs> inputs = std::make_shared<sim::HeldInputs>();
  sim::ConverterBoard board{inputs};
  fake::LateLines lines;
};

// The sets mix bytes of all zeros and all ones with alternating bits.
const std::array<std::array<uint8_t, 4>, 3> kLevels = {
    {{0x12, 0x34, 0x56, 0x78}, {0xA5, 0x5A, 0x00, 0xFF}, {0x01, 0x80, 0x7F, 0xFE}}};

// With inputs reporting 1.5 ms late, the port code waits for them. Reads come back right and take
// the time the line states.
TEST_F(SerialPortTest, LateInputsAreWaitedOutSoConverterReadsComeBackRight) {
  ConverterOnPort com9(calls_, rig_->clock, 1500);
  testing::internal::CaptureStderr();
  ASSERT_EQ(OPENCOM(kModeText), 1);
  // The second open must not repeat the line.
  ASSERT_EQ(OPENCOM(kModeText), 1);  // start-up opens the port it found twice
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_TRUE(Has(err,
                  "its input lines show a change about 1.5 ms after the write that made "
                  "it has ended, and each read waits about 2.4 ms for them; so one converter "
                  "read takes about 107 ms"))
      << err;

  for (const auto& levels : kLevels) EXPECT_EQ(com9.ReadLevels(levels), Packed(levels));
  const int64_t start = Now();
  PCF8591_Read4(0x90, 0x44, 0xFF);
  // One read takes 107 ms, within a millisecond.
  EXPECT_NEAR(Now() - start, 107'000, 1'000) << "as the line says";

  // The same port read without the wait: the fixture does garble what the converter sent.
  rig_->OpenWith([&](const char*) { return std::make_unique<fake::LateLines>(com9.lines); });
  ASSERT_EQ(OPENCOM(kModeText), 1);
  for (const auto& levels : kLevels) EXPECT_NE(com9.ReadLevels(levels), Packed(levels));
}

// With no lag, no line is said and no wait is added.
TEST_F(SerialPortTest, PortThatReportsAtOnceReadsWithoutAWait) {
  ConverterOnPort com9(calls_, rig_->clock, 0);
  testing::internal::CaptureStderr();
  ASSERT_EQ(OPENCOM(kModeText), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  com9.inputs->Set(kLevels[0]);
  calls_.ioctls.clear();
  const int64_t start = Now();
  PCF8591_Read4(0x90, 0x44, 0xFF);
  // 426 primitives, each one ioctl and its step pause, and nothing else.
  EXPECT_EQ(calls_.ioctls.size(), 426u);
  // 426 steps of 10 µs each make 4260 µs, with nothing else on the virtual clock.
  EXPECT_EQ(Now() - start, 4260);
}

}  // namespace
