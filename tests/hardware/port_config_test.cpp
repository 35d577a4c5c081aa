// The port map file: its place, its lines, the order in which a port's device is found, and
// a write that keeps the rest of the file, is never seen half done, leaves no temporary file
// and goes only into a file that is velkor's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EnglishReport.h"
#include "PortConfig.h"
#include "PortLog.h"
#include "PortMap.h"
#include "Pty.h"
#include "Rig.h"
#include "SavedEnvironment.h"
#include "TemporaryFiles.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

int Lines(const std::string& text) {
  return static_cast<int>(std::ranges::count(text, '\n'));
}

// A scratch XDG_CONFIG_HOME and no HARDWARE_COM1/2 for each test; all put back after.
class PortConfigTest : public testing::Test {
 protected:
  void SetUp() override {
    char dir_template[] = "/tmp/velkor-conf-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    unsetenv("HARDWARE_COM1");
    unsetenv("HARDWARE_COM2");
    file_ = dir_ / "velkor" / "ports.conf";
  }
  void TearDown() override { fs::remove_all(dir_); }
  void WriteConfig(const std::string& text) {
    fs::create_directories(file_.parent_path());
    WriteFile(file_, text);
  }

  std::optional<fake::Rig> rig_{std::in_place};  // a new run: no choice made, nothing reported
  fs::path dir_;
  fs::path file_;
  fake::SavedEnvironment saved_{"XDG_CONFIG_HOME", "HOME", "HARDWARE_COM1", "HARDWARE_COM2"};
};

TEST_F(PortConfigTest, ThePlaceFollowsTheXdgRule) {
  EXPECT_EQ(hardware::PortConfigPath(), dir_.string() + "/velkor/ports.conf");
  setenv("HOME", "/home/someone", 1);
  for (const char* unusable : {"", "relative/config"}) {
    setenv("XDG_CONFIG_HOME", unusable, 1);
    EXPECT_EQ(hardware::PortConfigPath(), "/home/someone/.config/velkor/ports.conf") << unusable;
  }
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(hardware::PortConfigPath(), "/home/someone/.config/velkor/ports.conf");
  unsetenv("HOME");
  EXPECT_EQ(hardware::PortConfigPath(), "");
}

TEST_F(PortConfigTest, LinesMapPortsTheLastOneWinning) {
  struct Case {
    const char* name;
    const char* text;
    std::map<int, std::string> ports;
    std::vector<int> bad_lines;
  };
  const std::vector<Case> cases = {
      {"empty", "", {}, {}},
      {"two ports", "COM1=/dev/ttyUSB0\nCOM2=sim\n", {{1, "/dev/ttyUSB0"}, {2, "sim"}}, {}},
      {"blanks around the key", "  COM1 \t=/dev/x", {{1, "/dev/x"}}, {}},
      {"blanks around the value go, those inside stay",
       "COM1 = /dev/a b # c \t\nCOM2=\tsim\n",
       {{1, "/dev/a b # c"}, {2, "sim"}},
       {}},
      {"CR LF line ends",
       "# mine\r\n\r\nCOM1=sim \r\n  # indented\r\nCOM2 = /dev/ttyUSB0\r\n",
       {{1, "sim"}, {2, "/dev/ttyUSB0"}},
       {}},
      {"a value of blanks maps nothing", "COM1=/dev/a\nCOM1=  \r\n", {}, {}},
      {"comments and blank lines", "# mine\n\n   # indented\nCOM2=sim\n", {{2, "sim"}}, {}},
      {"the last line wins", "COM1=/dev/a\nCOM1=/dev/b\n", {{1, "/dev/b"}}, {}},
      {"an empty value maps nothing", "COM1=/dev/a\nCOM1=\n", {}, {}},
      {"bad lines count, the rest still does",
       "COM1\nCOM0=/dev/a\nCOM01=/dev/a\ncom1=/dev/a\nCOM256=x\nCOM2=sim\nCOM1=a\rb\nCOM1=a\r\r\n",
       {{2, "sim"}},
       {1, 2, 3, 4, 5, 7, 8}},
  };
  for (const Case& c : cases) {
    const hardware::PortConfigText parsed = hardware::ParsePortConfig(c.text);
    EXPECT_EQ(parsed.ports, c.ports) << c.name;
    EXPECT_EQ(parsed.bad_lines, c.bad_lines) << c.name;
  }
}

TEST_F(PortConfigTest, AChoiceReplacesTheFirstLineAndDropsLaterOnes) {
  struct Case {
    const char* name;
    const char* before;
    const char* after;
  };
  const std::vector<Case> cases = {
      {"no file", "", "COM1=sim\n"},
      {"appended, no final line break", "# mine\nCOM2=/dev/b", "# mine\nCOM2=/dev/b\nCOM1=sim\n"},
      {"replaced in place, duplicates dropped",
       "# a\n COM1 = /dev/a\nCOM2=x\nCOM1=/dev/b\n# b\nnonsense\n",
       "# a\nCOM1=sim\nCOM2=x\n# b\nnonsense\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hardware::WithPortLine(c.before, 1, "sim"), c.after) << c.name;
  }
}

TEST_F(PortConfigTest, ChoiceThenEnvironmentThenFileThenNativePort) {
  EXPECT_EQ(hardware::DeviceForPort(1), "/dev/ttyS0");
  WriteConfig("COM1=/dev/serial/by-id/usb-a\n");
  EXPECT_EQ(hardware::DeviceForPort(1), "/dev/serial/by-id/usb-a");
  EXPECT_EQ(hardware::MappingForPort(1).source, hardware::PortSource::kFile);
  setenv("HARDWARE_COM1", "/dev/ttyUSB7", 1);
  EXPECT_EQ(hardware::DeviceForPort(1), "/dev/ttyUSB7");
  EXPECT_EQ(hardware::DeviceForPort(2), "/dev/ttyS1");

  testing::internal::CaptureStderr();
  ASSERT_TRUE(hardware::ChooseDeviceForPort(1, "sim"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  const hardware::PortMapping chosen = hardware::MappingForPort(1);
  EXPECT_EQ(chosen.device, "sim");
  EXPECT_EQ(chosen.source, hardware::PortSource::kChosen);
  EXPECT_TRUE(chosen.environment_set);
  EXPECT_EQ(ReadAll(file_), "COM1=sim\n");

  // The next start: the environment wins again over the file.
  rig_.emplace();
  EXPECT_EQ(hardware::DeviceForPort(1), "/dev/ttyUSB7");
  unsetenv("HARDWARE_COM1");
  EXPECT_EQ(hardware::DeviceForPort(1), "sim");
}

TEST_F(PortConfigTest, ARefusedDeviceIsNeitherMappedNorWritten) {
  WriteConfig("# kept\n");
  for (const char* refused :
       {"/dev/tty", "/dev/x\nCOM2=sim", "/dev/x\x1b[2J", "/dev/ttyUSB0 ", "ttyUSB0"}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(hardware::ChooseDeviceForPort(1, refused)) << refused;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(err), 1) << err;
    EXPECT_TRUE(err.starts_with("COM1 (")) << err;
    EXPECT_NE(err.find("not chosen: "), std::string::npos) << err;
  }
  EXPECT_EQ(hardware::DeviceForPort(1), "/dev/ttyS0");
  EXPECT_EQ(ReadAll(file_), "# kept\n");
  const std::vector<hardware::PortLine> said = hardware::PortLinesSince(1, 0);
  ASSERT_EQ(said.size(), 5u);
  EXPECT_EQ(hardware::EnglishText(said[3].report, 1), "not chosen: begins or ends in a blank");
  EXPECT_EQ(hardware::EnglishText(said.back().report, 1), "not chosen: not an absolute path");
}

TEST_F(PortConfigTest, AFileThatCannotBeReadOrHasBadLinesGetsOneLinePerRun) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir, const fs::path& file)> arrange;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"under a regular file",
       [](const fs::path& dir, const fs::path&) {
         WriteFile(dir / "plain", "");
         setenv("XDG_CONFIG_HOME", (dir / "plain").c_str(), 1);
       },
       "(Not a directory)"},
      {"a folder", [](const fs::path&, const fs::path& file) { fs::create_directories(file); },
       "not a regular file"},
      {"a FIFO, which must not hang",
       [](const fs::path&, const fs::path& file) {
         fs::create_directories(file.parent_path());
         ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
       },
       "not a regular file"},
      {"bad lines",
       [](const fs::path&, const fs::path& file) {
         fs::create_directories(file.parent_path());
         WriteFile(file, "COM2=sim\nhello\nCOMX=1\n");
       },
       "line 2, 3 not of the form COM<n>=<device or sim>, ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    rig_.emplace();
    c.arrange(dir_, file_);
    testing::internal::CaptureStderr();
    for (int open = 0; open < 3; ++open) hardware::DeviceForPort(1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(err), 1) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(hardware::DeviceForPort(1), "/dev/ttyS0");
  }
  EXPECT_EQ(hardware::DeviceForPort(2), "sim") << "the good line of the last file counts";
}

// As users edit it, in an editor that ends lines in CR LF or with blanks around the '='.
TEST_F(PortConfigTest, ACrLfFileWithBlanksMapsItsPorts) {
  WriteConfig("# the interface\r\nCOM1 = sim \r\nCOM2=/dev/ttyUSB0 \r\n");
  testing::internal::CaptureStderr();
  const hardware::PortMapping com1 = hardware::MappingForPort(1);
  EXPECT_EQ(com1.device, "sim");
  EXPECT_EQ(com1.source, hardware::PortSource::kFile);
  EXPECT_EQ(hardware::DeviceForPort(2), "/dev/ttyUSB0");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Whether the node at `node` was opened while `run` ran: the kernel tells of every open.
bool OpenedDuring(const fs::path& node, const std::function<void()>& run) {
  const int events = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(inotify_add_watch(events, node.c_str(), IN_OPEN), 0) << node;
  run();
  char buffer[4096];
  const bool opened = read(events, buffer, sizeof buffer) > 0;
  close(events);
  return opened;
}

// A terminal at the place of the file, by a link or as a node of its own, is refused with one
// line before it is opened: an open would raise a serial port's DTR and RTS.
TEST_F(PortConfigTest, ADeviceAtThePlaceIsRefusedWithoutBeingOpened) {
  fake::Pty pty;
  ASSERT_FALSE(pty.SlavePath().empty());
  ASSERT_TRUE(OpenedDuring(pty.SlavePath(), [&] {
    close(open(pty.SlavePath().c_str(), O_RDONLY | O_NOCTTY));
  })) << "the kernel tells of an open";
  fs::create_directories(file_.parent_path());
  struct Case {
    const char* name;
    std::function<fs::path()> arrange;  // the node that must stay closed
  };
  const std::vector<Case> cases = {
      {"a link to a terminal",
       [&] {
         fs::create_symlink(pty.SlavePath(), file_);
         return fs::path(pty.SlavePath());
       }},
      {"a terminal's node",
       [&] {
         struct stat info {};
         stat(pty.SlavePath().c_str(), &info);
         if (mknod(file_.c_str(), S_IFCHR | 0600, info.st_rdev) != 0) return fs::path();
         return file_;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file_);
    rig_.emplace();
    const fs::path node = c.arrange();
    if (node.empty()) GTEST_SKIP() << "making a device node needs root";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(OpenedDuring(node, [] {
      for (int open = 0; open < 3; ++open) hardware::DeviceForPort(1);
    }));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              file_.string() + ": not a regular file, so the ports keep their other devices\n");
    EXPECT_EQ(hardware::DeviceForPort(1), "/dev/ttyS0");
  }
}

TEST_F(PortConfigTest, NothingIsWrittenUntilAChoice) {
  for (int port = 1; port <= 2; ++port) hardware::DeviceForPort(port);
  EXPECT_FALSE(fs::exists(dir_ / "velkor"));
}

TEST_F(PortConfigTest, WritingThroughALinkKeepsTheLinkAndReplacesItsTarget) {
  fs::create_directories(dir_ / "dotfiles");
  WriteFile(dir_ / "dotfiles" / "ports.conf", "# from my dotfiles\nCOM1=/dev/a\n");
  chmod((dir_ / "dotfiles" / "ports.conf").c_str(), 0640);
  fs::create_directories(file_.parent_path());
  fs::create_symlink("../dotfiles/ports.conf", file_);

  ASSERT_TRUE(hardware::ChooseDeviceForPort(1, "sim"));
  EXPECT_TRUE(fs::is_symlink(file_));
  EXPECT_EQ(ReadAll(dir_ / "dotfiles" / "ports.conf"), "# from my dotfiles\nCOM1=sim\n");
  EXPECT_EQ(fs::status(dir_ / "dotfiles" / "ports.conf").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "dotfiles"), fs::directory_iterator()), 1);
}

// Only a file that is velkor's is written: one with a comment or a COM<n> line, or with
// nothing but blank lines. Another is left as it is, through a link too, and the choice says
// why in one line and holds for this run.
TEST_F(PortConfigTest, AFileThatIsNotVelkorsIsNotWrittenInto) {
  struct Case {
    const char* name;
    std::string before;
    bool written;
  };
  const std::vector<Case> cases = {
      {"comments alone", "# mine\n\n  # and more\n", true},
      {"blank lines alone", "\n \t\r\n", true},
      {"a bad line beside a setting", "nonsense\nCOM2=sim\n", true},
      {"a setting that maps nothing", "COM2=\n", true},
      {"a word", "secret\n", false},
      {"lines of another program", "[General]\nfont=Sans\n", false},
      {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false},
  };
  for (const bool linked : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (linked ? ", linked" : ""));
      fs::remove_all(dir_);
      fs::create_directories(file_.parent_path());
      const fs::path target = linked ? dir_ / "elsewhere" : file_;
      WriteFile(target, c.before);
      if (linked) fs::create_symlink(target, file_);
      rig_.emplace();
      testing::internal::CaptureStderr();
      ASSERT_TRUE(hardware::ChooseDeviceForPort(1, "sim"));
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(hardware::DeviceForPort(1), "sim");
      EXPECT_EQ(fs::is_symlink(file_), linked);
      if (c.written) {
        EXPECT_EQ(err, "");
        EXPECT_EQ(ReadAll(target), hardware::WithPortLine(c.before, 1, "sim"));
      } else {
        EXPECT_EQ(err, "COM1 (sim): chosen for this run, but not kept for the next start: " +
                           target.string() +
                           " is not velkor's: none of its lines is a comment or a setting velkor "
                           "reads, so it is left as it is\n");
        EXPECT_EQ(ReadAll(target), c.before);
      }
      EXPECT_EQ(
          std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()),
          linked ? 2 : 1)
          << "nothing left beside it";
    }
  }
}

// A write cut off at its bound left its temporary file beside ports.conf; the next choice
// removes it, and leaves one of a process that runs.
TEST_F(PortConfigTest, AChoiceRemovesTheTemporaryFileARunThatIsOverLeft) {
  const hardware::TemporaryOwner& self = hardware::ThisProcess();
  ASSERT_NE(self.boot, "unknown") << "no boot id in /proc";
  WriteConfig("# mine\n");
  const std::string tail = "~" + self.host + "~00000000-0000-0000-0000-000000000000~" +
                           std::to_string(getpid()) + "-0.tmp";
  const fs::path left = file_.parent_path() / (".ports.conf" + tail);
  const fs::path running = file_.parent_path() / (".ports.conf~" + self.host + "~" + self.boot +
                                                  "~" + std::to_string(getpid()) + "-0.tmp");
  WriteFile(left, "COM1=/dev/a\n");
  WriteFile(running, "COM1=/dev/b\n");
  ASSERT_TRUE(hardware::ChooseDeviceForPort(1, "sim"));
  EXPECT_EQ(ReadAll(file_), "# mine\nCOM1=sim\n");
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(running));
}

TEST_F(PortConfigTest, AReaderSeesTheOldFileOrTheNewNeverAPart) {
  // Long enough that a plain rewrite would be seen half written.
  std::string comments;
  for (int line = 0; line < 4000; ++line) comments += "# line " + std::to_string(line) + "\n";
  WriteConfig(comments + "COM1=/dev/a\n");
  const std::string first = comments + "COM1=/dev/a\n";
  const std::string second = comments + "COM1=/dev/b\n";

  std::atomic<bool> done = false;
  std::atomic<int> reads = 0;
  std::atomic<int> torn = 0;
  std::thread reader([&] {
    while (!done) {
      const std::string seen = ReadAll(file_);
      if (seen != first && seen != second) ++torn;
      ++reads;
    }
  });
  for (int write = 0; write < 200; ++write) {
    ASSERT_FALSE(hardware::WritePortLine(1, write % 2 == 0 ? "/dev/b" : "/dev/a"));
  }
  done = true;
  reader.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(torn, 0);
}

}  // namespace
