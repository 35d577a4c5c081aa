// The temporary files a save writes through: named for this host, boot and process, and
// removed at the next save into their folder once the run that wrote them is over, and never
// anything else.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "TemporaryFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr char kOtherBoot[] = "00000000-0000-0000-0000-000000000000";

// Builds a temporary's name by hand: a dot, the file's name, host, boot and pid joined by ~, then
// -0.tmp; for a.png, host h and pid 12 it gives .a.png~h~<boot>~12-0.tmp.
std::string NameOf(const std::string& name, const std::string& host, const std::string& boot,
                   long pid) {
  return "." + name + "~" + host + "~" + boot + "~" + std::to_string(pid) + "-0.tmp";
}

// A PID that was this boot's and is free now.
long EndedPid() {
  // The child exits at once and is reaped, so its pid was this boot's and is free now, barring
  // reuse.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

class TemporaryFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array; it returns
    // null on failure.
    char dir_template[] = "/tmp/velkor-temporaries-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  fs::path dir_;
};

TEST_F(TemporaryFilesTest, ANameSaysItsHostBootAndProcess) {
  const hardware::TemporaryOwner& self = hardware::ThisProcess();
  ASSERT_NE(self.boot, "unknown") << "no boot id in /proc";
  EXPECT_EQ(self.pid, getpid());
  const std::string path = (dir_ / "run~1.png").string();
  const std::string name = fs::path(hardware::TemporaryName(path)).filename().string();
  EXPECT_TRUE(name.starts_with(".run~1.png~" + self.host + "~" + self.boot + "~" +
                               std::to_string(getpid()) + "-"))
      << name;
  // Two names for one path differ, so two saves of the same file do not share a temporary.
  EXPECT_NE(hardware::TemporaryName(path), hardware::TemporaryName(path));
  const std::optional<hardware::TemporaryOwner> owner = hardware::OwnerOfTemporary(name);
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->host, self.host);
  EXPECT_EQ(owner->boot, self.boot);
  EXPECT_EQ(owner->pid, getpid());

  // A long name is cut, between characters, so that the temporary's fits.
  std::string long_name;
  while (long_name.size() < 300) long_name += "Mäßig ";
  const std::string cut =
      fs::path(hardware::TemporaryName((dir_ / long_name).string())).filename().string();
  // The long name is built of multibyte characters, so a cut that fits within 255 bytes must fall
  // between characters; the cut name must still parse.
  EXPECT_LE(cut.size(), 255u);
  EXPECT_TRUE(hardware::OwnerOfTemporary(cut));
  std::string written;
  ASSERT_EQ(hardware::WriteTemporary((dir_ / long_name).string(), "data", std::nullopt, &written),
            0);
  EXPECT_TRUE(fs::exists(written));

  // Each differs from a valid name in one way: no dot parts, no leading dot, a leading zero in the
  // pid, pid 0, a boot that is not in the id form, an empty host, an empty name, no dash after the
  // pid, or text after .tmp.
  for (const char* other :
       {".x.png.tmp", "x~h~00000000-0000-0000-0000-000000000000~12-0.tmp",
        ".x~h~00000000-0000-0000-0000-000000000000~012-0.tmp",
        ".x~h~00000000-0000-0000-0000-000000000000~0-0.tmp", ".x~h~not-a-boot-id~12-0.tmp",
        ".x~~00000000-0000-0000-0000-000000000000~12-0.tmp",
        ".~h~00000000-0000-0000-0000-000000000000~12-0.tmp",
        ".x~h~00000000-0000-0000-0000-000000000000~12.tmp",
        ".x~h~00000000-0000-0000-0000-000000000000~12-0.tmp~"}) {
    EXPECT_FALSE(hardware::OwnerOfTemporary(other)) << other;
  }
}

TEST_F(TemporaryFilesTest, AWriteIsSyncedWithItsModeOrLeavesNothing) {
  std::string written;
  // The mode 0640 is checked exactly, with the file-type bits masked off by 07777.
  ASSERT_EQ(hardware::WriteTemporary((dir_ / "a.conf").string(), "COM1=sim\n", 0640, &written), 0);
  struct stat info {};
  ASSERT_EQ(stat(written.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  std::ifstream file(written);
  std::string text;
  std::getline(file, text);
  EXPECT_EQ(text, "COM1=sim");

  std::string failed;
  // The folder does not exist: the write fails with ENOENT, leaves the out name empty and creates
  // nothing, so only the first file remains.
  EXPECT_EQ(
      hardware::WriteTemporary((dir_ / "none" / "a.png").string(), "x", std::nullopt, &failed),
      ENOENT);
  EXPECT_EQ(failed, "");
  EXPECT_EQ(Names().size(), 1u);
}

// Of this host: another boot's and those whose process is gone go. A process that runs (this
// one), another host, a name of another kind, a link, a folder: they stay.
TEST_F(TemporaryFilesTest, OnlyWhatAnEndedRunOfThisHostLeftIsRemoved) {
  const hardware::TemporaryOwner& self = hardware::ThisProcess();
  ASSERT_NE(self.boot, "unknown") << "no boot id in /proc";
  // Removed: one with an ended pid of this boot, and one with another boot even though its pid is
  // this live process's.
  const std::vector<std::string> left = {
      NameOf("a.png", self.host, self.boot, EndedPid()),
      NameOf("b.csv", self.host, kOtherBoot, getpid()),
  };
  // Kept: this process's own, one of another host, one whose host only begins with this host's
  // name, one of another pattern, and a plain file.
  const std::vector<std::string> staying = {
      NameOf("c.png", self.host, self.boot, getpid()),
      NameOf("d.png", "another-host", kOtherBoot, EndedPid()),
      NameOf("e.png", self.host + "x", self.boot, EndedPid()),
      ".f.png.12345-0.tmp",
      "g.png",
  };
  for (const std::string& name : left) std::ofstream(dir_ / name) << "x";
  for (const std::string& name : staying) std::ofstream(dir_ / name) << "x";
  // These two have valid names of another boot, so only being a link and a folder keeps them.
  const std::string link = NameOf("h.png", self.host, kOtherBoot, 1);
  fs::create_symlink(dir_ / "g.png", dir_ / link);
  const std::string folder = NameOf("i.png", self.host, kOtherBoot, 1);
  fs::create_directory(dir_ / folder);

  hardware::RemoveLeftTemporaries(dir_.string());
  std::set<std::string> expected(staying.begin(), staying.end());
  expected.insert(link);
  expected.insert(folder);
  EXPECT_EQ(Names(), expected);
}

}  // namespace
