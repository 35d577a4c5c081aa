// The real serial port code on pseudo-terminals, with its system calls counted and, where a
// pty cannot show the case, answered or failed through the system-call table.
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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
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
#include "UsbAdapter.h"
#include "i2c_sio.h"

namespace {

namespace fs = std::filesystem;

using fake::SystemCalls;
using Ioctl = SystemCalls::Ioctl;

// Counts newline characters, so a message without a trailing newline counts as zero lines. The
// tests use it to check that each event prints exactly one line.
int Lines(const std::string& text) {
  return static_cast<int>(std::ranges::count(text, '\n'));
}

// An empty `part` always matches, which is what makes the slow-call check pass vacuously when no
// line is expected.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

// Gives the node's device number from st_rdev, or 0 if the path cannot be stat'ed.
dev_t DeviceOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_rdev : 0;
}

// A pty slave mapped to COM9, a console list naming only ttyS0, an empty device tree, and
// the counting system calls.
class SerialPortTest : public testing::Test {
 protected:
  // Setup happens in a fixed order. The console list names only ttyS0, so the pty is not a console
  // by name, and the device tree is empty, so the pty has no sysfs entry. The counting calls are
  // installed before the rig is created, so every call the rig makes is counted.
  void SetUp() override {
    pty_ = terminal_.SlavePath();
    ASSERT_FALSE(pty_.empty());
    char dir_template[] = "/tmp/velkor-hw-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
    WriteFile(dir_ / "console", "ttyS0\n");
    hardware::SetConsoleListPath(dir_ / "console");
    hardware::SetSysfsRoot(dir_);
    setenv("HARDWARE_COM9", pty_.c_str(), 1);
    fake::InstallSystemCalls(calls_);
    rig_.emplace();
  }

  // The rig is destroyed while the counting calls are still installed, and only then are the real
  // calls, the environment and the library paths put back.
  void TearDown() override {
    rig_.reset();
    fake::RestoreSystemCalls();
    unsetenv("HARDWARE_COM9");
    hardware::SetSysfsRoot("");
    hardware::SetConsoleListPath("");
    fs::remove_all(dir_);
  }

  // Files the pty in the fake device tree under `device_dir` (relative to the tree's root).
  void PlaceInDeviceTree(const std::string& device_dir) {
    // The entry name is "<major>:<minor>" of the pty's node, so a device 136:3, for example, gets
    // dev/char/136:3 pointing at `device_dir`.
    const dev_t device = DeviceOf(pty_);
    fs::create_directories(dir_ / device_dir);
    fs::create_directories(dir_ / "dev/char");
    fs::create_directory_symlink(
        dir_ / device_dir,
        dir_ / "dev/char" / (std::to_string(major(device)) + ":" + std::to_string(minor(device))));
  }

  // Whether the pty was left exclusive, asked on a descriptor of its own (root may open it).
  bool LeftExclusive() {
    // The check uses its own non-blocking descriptor, so it never waits. If the open fails, the
    // ioctl fails too, `exclusive` stays 0, and the result is false.
    const int fd = open(pty_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    int exclusive = 0;
    ioctl(fd, TIOCGEXCL, &exclusive);
    close(fd);
    return exclusive != 0;
  }

  // Returns a reference so that Tick can move the rig's virtual clock forward.
  int64_t& Now() { return rig_->clock.now_us; }

  fake::Pty terminal_;
  std::string pty_;
  fs::path dir_;
  SystemCalls calls_;
  std::optional<fake::Rig> rig_;
};

// COM9 at 9600 baud, 8 data bits, no parity and 1 stop bit.
constexpr const char* kModeText = "COM9,9600,8,n,1";
constexpr int64_t kTickUs = 120'000;  // a 1-minute sweep

// The fake modem flag is left off, so the plain pty has no modem lines. I2C_Init then fails,
// records both bus lines as not high, prints the one guidance line, and afterwards CTS and DCD
// read 0.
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

// `arrange` runs before the open and may change the fake calls, the console list or the path that
// HARDWARE_COM9 will name.
struct Refusal {
  const char* name;
  std::function<void(SystemCalls&, std::string& path)> arrange;
  std::vector<std::string> phrases;
  bool opened = true;   // false: refused before the device was opened
  std::string shown{};  // the path as the line shows it, when not as given
};

// Every refusal must print one line starting "COM9 (<path>): " with its phrases. It must also
// leave the port as it was: every successful open closed, no settings written, not exclusive, and
// no DTR or RTS change.
TEST_F(SerialPortTest, PortThatCannotBeUsedGetsOneLineAndIsLeftAsItWas) {
  fake::Pty console;
  const std::string console_name = console.SlavePath().substr(std::string("/dev/").size());
  // A node refused by its number alone, before it is opened.
  const auto never_opened = [this](const char* name, dev_t device) {
    return Refusal{name,
                   [this, device](SystemCalls& c, std::string&) { c.node_device[pty_] = device; },
                   {"a virtual console or a node for another terminal, never driven"},
                   false};
  };
  // In the control-character case, the shown path has its newline and backslash escaped as \x0a
  // and \x5c. This keeps the message on one line, so it cannot be mistaken for a second report.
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
       [](SystemCalls&, std::string&) {},
       {"not a serial port with modem lines", "right-click COM9", "HARDWARE_COM9="}},
      {"native node, no UART: open fails",
       [this](SystemCalls& c, std::string&) {
         // The node is reported with a number the code treats as native, and the open fails with
         // EIO.
         c.node_device[pty_] = makedev(4, 65);
         c.fail_with["open"] = EIO;
       },
       {"no serial port hardware behind this device", "right-click COM9", "HARDWARE_COM9="}},
      {"native node, no UART: the lines fail",
       [this](SystemCalls& c, std::string&) {
         c.node_device[pty_] = makedev(4, 65);
         // This time the open succeeds, and it is the first modem-line read that fails with EIO.
         c.modem = true;
         c.fail_with["TIOCMGET"] = EIO;
       },
       {"no serial port hardware behind this device"}},
      {"not exclusive",
       [](SystemCalls& c, std::string&) {
         // The lines work, but asking for exclusive use is refused with EPERM, and the error text
         // appears in the message.
         c.modem = true;
         c.fail_with["TIOCEXCL"] = EPERM;
       },
       {"cannot be made exclusive (TIOCEXCL: Operation not permitted)"}},
      {"line settings",
       [](SystemCalls& c, std::string&) {
         c.modem = true;
         c.fail_with["tcsetattr"] = EIO;
       },
       {"cannot be set to raw 9600 8N1", "Input/output error"}},
      {"console by its node",
       [this](SystemCalls&, std::string&) {
         // The console list now names the pty itself, so it is refused by name before any open.
         WriteFile(dir_ / "console", "tty0 " + pty_.substr(std::string("/dev/").size()) + "\n");
       },
       {"the system console, never driven; right-click COM9"},
       false},
      {"console behind the descriptor",
       [&](SystemCalls& c, std::string&) {
         // The pty's name is not in the list, but TIOCGDEV on the open descriptor reports the
         // listed console's device, so the refusal comes only after the open.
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
  // The fake calls and the console list are reset every round, because earlier arrangements
  // overwrite both.
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    calls_ = {};
    WriteFile(dir_ / "console", "ttyS0\n");
    std::string path = pty_;
    refusal.arrange(calls_, path);
    setenv("HARDWARE_COM9", path.c_str(), 1);

    testing::internal::CaptureStderr();
    EXPECT_EQ(OPENCOM(kModeText), 0);
    EXPECT_EQ(CTS(), 0);
    EXPECT_EQ(DCD(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(err), 1) << err;
    const std::string shown = refusal.shown.empty() ? path : refusal.shown;
    // rfind at position 0 equals 0 only when `err` starts with the prefix.
    EXPECT_EQ(err.rfind("COM9 (" + shown + "): ", 0), 0u) << err;
    for (const std::string& phrase : refusal.phrases) {
      EXPECT_TRUE(Has(err, phrase)) << phrase << " in " << err;
    }

    if (!refusal.opened) {
      EXPECT_EQ(calls_.count["open"], 0);
    }
    // fail_with.count("open") is 0 or 1, so this requires that every open which succeeded was
    // closed.
    EXPECT_EQ(calls_.count["close"], calls_.count["open"] - calls_.fail_with.count("open"));
    EXPECT_TRUE(calls_.settings_written.empty());
    EXPECT_FALSE(LeftExclusive());
    for (const Ioctl& call : calls_.ioctls) {
      EXPECT_NE(call.request, TIOCMBIS);
      EXPECT_NE(call.request, TIOCMBIC);
    }
  }
}

// While the first handle holds the port, a second open of the same pty gets a busy line. The fake
// modem lines echo DTR on CTS, which shows the first handle still works. Once the first handle is
// released, the port opens again.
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

  first.reset();
  EXPECT_NE(hardware::SerialPort::Open(9, pty_), nullptr);
}

// The unreadable list is reported once across two opens, and both opens still succeed.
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

// When TIOCGDEV is unsupported (ENOTTY) or rejected (EINVAL), the port still opens, judged by its
// node instead.
TEST_F(SerialPortTest, TerminalThatCannotSayItsDeviceIsJudgedByItsNode) {
  for (const int error : {ENOTTY, EINVAL}) {
    SCOPED_TRACE(error);
    calls_ = {};
    calls_.modem = true;
    calls_.fail_with["TIOCGDEV"] = error;
    EXPECT_EQ(OPENCOM(kModeText), 1);
  }
}

// The descriptor is opened non-blocking, close-on-exec and without becoming the controlling
// terminal, and it is locked with one flock.
TEST_F(SerialPortTest, OpensExclusiveRawAndWithoutFlowControlOrHangUp) {
  calls_.modem = true;
  ASSERT_EQ(OPENCOM(kModeText), 1);
  EXPECT_EQ(calls_.open_flags, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_EQ(calls_.count["flock"], 1);
  // Which device the descriptor reaches is asked before anything is changed.
  ASSERT_FALSE(calls_.ioctls.empty());
  EXPECT_EQ(calls_.ioctls.front(), (Ioctl{TIOCGDEV, 0}));
  EXPECT_NE(std::ranges::find(calls_.ioctls, Ioctl{TIOCEXCL, 0}), calls_.ioctls.end());

  // The settings read started with HUPCL, as a serial port's do; the ones written have none.
  ASSERT_EQ(calls_.settings_written.size(), 1u);
  const termios& written = calls_.settings_written.front();
  EXPECT_EQ(written.c_cflag & HUPCL, 0u);
  EXPECT_EQ(cfgetospeed(&written), B9600);
  EXPECT_EQ(cfgetispeed(&written), B9600);
  EXPECT_EQ(written.c_cflag & (CSIZE | PARENB | CSTOPB | CLOCAL | CREAD | CRTSCTS),
            tcflag_t{CS8 | CLOCAL | CREAD});
  EXPECT_EQ(written.c_iflag & (IXON | IXOFF | IXANY | ICRNL), 0u);
  EXPECT_EQ(written.c_lflag & (ICANON | ECHO | ISIG), 0u);

  // The pty pair shares one set of line settings, so the master shows what the port set.
  termios settings{};
  ASSERT_EQ(tcgetattr(terminal_.Master(), &settings), 0);
  EXPECT_EQ(cfgetospeed(&settings), B9600);
  EXPECT_EQ(settings.c_cflag & (CSIZE | CLOCAL | CRTSCTS | HUPCL), tcflag_t{CS8 | CLOCAL});
}

// The first I2C_Init opens the port, and its empty stderr confirms the open was silent.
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
  // The pairs rely on the loopback: DTR is read back on CTS and RTS on DCD. Each set or clear
  // returns 1.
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
    // The counters are cleared before each call, so the maps compare exactly one ioctl and nothing
    // else, not even a clock read.
    calls_.count.clear();
    calls_.ioctls.clear();
    const int clock_reads = rig_->clock.now_reads;
    EXPECT_EQ(line_call.call(), line_call.result);
    EXPECT_EQ(calls_.count, (std::map<std::string, int>{{"ioctl", 1}}));
    EXPECT_EQ(calls_.ioctls, std::vector<Ioctl>{line_call.ioctl});
    EXPECT_EQ(rig_->clock.now_reads, clock_reads);
  }
}

TEST_F(SerialPortTest, WorkingInterfacePassesTheCheckThroughTheRealPortCode) {
  calls_.modem = true;
  EXPECT_TRUE(I2C_Init(9));
  EXPECT_EQ(I2C_Error, "");
}

// A slow-call warning is printed at most once per device per run, however often the port is
// opened. At 800 us a converter read takes 426 × (800 + 10) us, about 345 ms, against 426 × 10 us,
// about 4.3 ms, natively; at 120 us it takes 426 × 130 us, about 55 ms. At 0 and 40 us nothing is
// said.
TEST_F(SerialPortTest, SlowLineCallsAreSaidOncePerDeviceAcrossOpenings) {
  struct Speed {
    int64_t call_us;
    std::string line;  // empty: none
  };
  const std::vector<Speed> speeds = {
      {0, ""},
      {40, ""},
      {800, "COM9 (" + pty_ +
                "): about 0.8 ms per line call, so one converter read takes about 345 ms (a native "
                "port: about 4.3 ms)\n"},
      {120, "about 0.12 ms per line call, so one converter read takes about 55 ms"},
  };
  for (const Speed& speed : speeds) {
    SCOPED_TRACE(speed.call_us);
    // Each round builds a new rig, so a warning from the previous round does not suppress this
    // one.
    rig_.emplace();  // a new run
    calls_ = {};
    calls_.modem = true;
    sim::Board board;  // nothing on the bus: the lines loop back
    fake::LateLines slow(board, rig_->clock, 0, speed.call_us);
    calls_.wires = &slow;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(I2C_Init(9));
    EXPECT_TRUE(I2C_Init(9));  // start-up checks the port it found twice
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(err), speed.line.empty() ? 0 : 1) << err;
    // When no line is expected, `speed.line` is empty and this always holds; the line count above
    // is the real check.
    EXPECT_TRUE(Has(err, speed.line)) << err;
  }
}

// Whether the sysfs entry is a native UART or sits under a USB bus, a fast port opens without any
// message.
TEST_F(SerialPortTest, FastPortOpensSilentlyNativeOrUsb) {
  for (const char* device_dir : {"devices/pnp0/00:04/tty/ttyS0",
                                 "devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0"}) {
    SCOPED_TRACE(device_dir);
    // The tree is cleared before each round so the dev/char symlink can be created again for the
    // next device.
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
uint32_t Tick(int64_t& now) {
  // The clock is set to start plus one tick whatever the read cost, so the read's own time is
  // absorbed into the tick.
  const int64_t start = now;
  const uint32_t sample = PCF8591_Read4(0x90, 0x44, 0xFF);
  now = start + kTickUs;
  return sample;
}

// The loopback answers every bit high; a port that reads low gives zeros.
constexpr uint32_t kGoodRead = 0xFFFFFFFF;

// After the adapter is pulled, the first failing line call releases the descriptor and prints one
// "lost" line. Reopen attempts, counted by stat calls, come at least 250 ms apart: 25 ticks × 120
// ms = 3 s gives 8 to 12 attempts.
TEST_F(SerialPortTest, PulledAdapterIsLetGoAtOnceAndComesBackByItself) {
  calls_.modem = true;
  ASSERT_TRUE(I2C_Init(9));
  ASSERT_EQ(Tick(Now()), kGoodRead);

  testing::internal::CaptureStderr();
  calls_.PullOut();
  calls_.count.clear();
  calls_.ioctls.clear();
  std::vector<int64_t> attempts;
  for (int tick = 0; tick < 25; ++tick) {  // 3 s
    const int before = calls_.count["stat"];
    EXPECT_EQ(Tick(Now()), 0u);
    if (calls_.count["stat"] > before) attempts.push_back(Now());
  }
  const std::string lost = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(lost), 1) << lost;
  EXPECT_EQ(lost.rfind("COM9 (" + pty_ + "): lost (Input/output error)", 0), 0u) << lost;
  EXPECT_FALSE(Has(lost, "by-id")) << "a native port keeps its name";
  // One failing line call let the descriptor go; after it only the spaced reopen attempts.
  EXPECT_EQ(calls_.ioctls.size(), 1u);
  EXPECT_TRUE(calls_.open.empty());
  ASSERT_GE(attempts.size(), 8u);
  EXPECT_LE(attempts.size(), 12u);
  for (size_t i = 1; i < attempts.size(); ++i) EXPECT_GE(attempts[i] - attempts[i - 1], 250'000);

  // Back, but held by another program for a while: said once, and tried again.
  testing::internal::CaptureStderr();
  // The adapter is back but the lock is refused. This is said once in ten ticks, and reads stay
  // zero.
  calls_.PlugIn();
  calls_.fail_with["flock"] = EWOULDBLOCK;
  for (int tick = 0; tick < 10; ++tick) EXPECT_EQ(Tick(Now()), 0u);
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
  // Two settings writes: one from the first open and one from the reopen.
  EXPECT_EQ(calls_.settings_written.size(), 2u);
  DTR(0);
  EXPECT_EQ(CTS(), 0);
  DTR(1);
  EXPECT_EQ(CTS(), 1);
}

// Once the adapter is back, the port is reopened only after a gap in line calls. Calls 10 us apart
// for 50,000 rounds (0.5 s) never trigger a reopen, but after DELAY(50) the next call does. Two
// lines are printed: lost and back.
TEST_F(SerialPortTest, LostPortComesBackOnlyBetweenTransactions) {
  calls_.modem = true;
  ASSERT_EQ(OPENCOM(kModeText), 1);
  calls_.PullOut();
  testing::internal::CaptureStderr();
  // This call fails on the pulled port and lets it go.
  DTR(1);
  calls_.PlugIn();
  calls_.count.clear();
  // Line calls 10 us apart for half a second: a transaction that runs on, never cut.
  for (int i = 0; i < 50'000; ++i) {
    DTR(1);
    DELAYUS(10);
  }
  EXPECT_EQ(calls_.count["open"], 0);
  DELAY(50);
  DTR(1);
  EXPECT_EQ(calls_.count["open"], 1);
  EXPECT_EQ(CTS(), 1);
  EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()), 2);
}

// Only EIO, ENXIO and ENODEV count as a hang-up. These release the descriptor after one ioctl,
// leave no descriptor open, and suggest a by-id name, because the pty sits under a USB bus in the
// tree. EINVAL keeps the port: each of the 200 calls is tried, and each reads low.
TEST_F(SerialPortTest, LineCallFailureLetsGoOnlyForAHangUp) {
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
    calls_.fail_with["ioctl"] = failure.error;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 100; ++i) {
      DTR(1);
      EXPECT_EQ(CTS(), 0);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(err), 1) << err;
    EXPECT_TRUE(Has(err, failure.line)) << err;
    EXPECT_EQ(Has(err, "HARDWARE_COM9=/dev/serial/by-id/"), failure.let_go) << err;
    EXPECT_EQ(calls_.open.empty(), failure.let_go);
    EXPECT_EQ(calls_.count["ioctl"], failure.let_go ? 1 : 200);
  }
}

// The simulated converter behind the pty's modem lines, reporting its inputs `lag_us` late.
struct ConverterOnPort {
  // The members are built in declaration order, so `board` exists before `lines` takes it. The
  // modem flag and the wires route the pty's line calls through the simulated converter.
  ConverterOnPort(fake::SystemCalls& calls, fake::VirtualClock& clock, int64_t lag_us)
      : lines(board, clock, lag_us) {
    calls.modem = true;
    calls.wires = &lines;
  }
  // Two reads are made because the converter answers each read with the conversion before it; only
  // the second read reflects `levels`.
  Sample4 ReadLevels(const std::array<uint8_t, 4>& levels) {
    inputs->Set(levels);
    PCF8591_Read4(0x90, 0x44, 0xFF);  // the converter sends the previous conversion first
    return PCF8591_Read4(0x90, 0x44, 0xFF);
  }
  std::shared_ptr<sim::HeldInputs> inputs = std::make_shared<sim::HeldInputs>();
  sim::ConverterBoard board{inputs};
  fake::LateLines lines;
};

const std::array<std::array<uint8_t, 4>, 3> kLevels = {
    {{0x12, 0x34, 0x56, 0x78}, {0xA5, 0x5A, 0x00, 0xFF}, {0x01, 0x80, 0x7F, 0xFE}}};

// levels[0] goes in the low byte, so {0x12,0x34,0x56,0x78} packs to 0x78563412. levels[3] is
// widened before the 24-bit shift, because a byte shifted as an int could overflow.
Sample4 Packed(const std::array<uint8_t, 4>& levels) {
  return levels[0] | levels[1] << 8 | levels[2] << 16 | static_cast<Sample4>(levels[3]) << 24;
}

// With inputs reported 1.5 ms late, the port says so once and waits 2.4 ms on each read. That
// makes every converter read about 108 ms, and all three level sets come back right.
TEST_F(SerialPortTest, LateInputsAreWaitedOutSoConverterReadsComeBackRight) {
  ConverterOnPort com9(calls_, rig_->clock, 1500);
  testing::internal::CaptureStderr();
  ASSERT_EQ(OPENCOM(kModeText), 1);
  ASSERT_EQ(OPENCOM(kModeText), 1);  // start-up opens the port it found twice
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_TRUE(Has(err, "COM9 (" + pty_ +
                           "): reports its input lines about 1.5 ms late; each "
                           "read waits 2.4 ms for them, so one converter read takes about 108 ms"))
      << err;

  for (const auto& levels : kLevels) EXPECT_EQ(com9.ReadLevels(levels), Packed(levels));
  const int64_t start = Now();
  PCF8591_Read4(0x90, 0x44, 0xFF);
  EXPECT_NEAR(Now() - start, 108'000, 1'000) << "as the line says";

  // The same port read without the wait: the fixture does garble what the converter sent.
  rig_->OpenWith([&](const char*) { return std::make_unique<fake::LateLines>(com9.lines); });
  ASSERT_EQ(OPENCOM(kModeText), 1);
  for (const auto& levels : kLevels) EXPECT_NE(com9.ReadLevels(levels), Packed(levels));
}

// With no lag, nothing is printed, and one read costs exactly 426 ioctls at 10 us each, 4260 us.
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
  EXPECT_EQ(Now() - start, 4260);
}

}  // namespace
