// velkor.conf: its lines read by the port map file's rules, the default wherever a line is not
// known, a write that keeps the rest of the file, and the refusal of what is not a regular file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RecorderConfig.h"
#include "SavedEnvironment.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

struct ParseCase {
  const char* name;
  const char* text;
  bool envelope;
  std::vector<int> bad_lines;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

class RecorderConfigParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(RecorderConfigParseTest, ReadsTheSettingOrTakesTheDefault) {
  const hardware::RecorderConfigText parsed = hardware::ParseRecorderConfig(GetParam().text);
  EXPECT_EQ(parsed.envelope, GetParam().envelope);
  EXPECT_EQ(parsed.bad_lines, GetParam().bad_lines);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RecorderConfigParseTest,
    testing::Values(ParseCase{"Empty", "", true, {}}, ParseCase{"Off", "envelope=off\n", false, {}},
                    ParseCase{"OnWithoutALineEnd", "envelope=on", true, {}},
                    ParseCase{"BlanksCrAndComments", "# mine\n\n  envelope = off \r\n", false, {}},
                    ParseCase{"TheLastLineWins", "envelope=off\nenvelope=on\n", true, {}},
                    ParseCase{"AnUnknownValue", "envelope=off\nenvelope=maybe\n", true, {2}},
                    ParseCase{"AnUnknownKey", "envelope=off\ncolour=red\n", true, {2}},
                    ParseCase{"NoEquals", "envelope\n", true, {1}},
                    ParseCase{"CaseCounts", "Envelope=OFF\n", true, {1}}),
    [](const auto& info) { return std::string(info.param.name); });

// A scratch XDG_CONFIG_HOME for each test, put back after.
class RecorderConfigFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char dir_template[] = "/tmp/velkor-settings-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    file_ = dir_ / "velkor" / "velkor.conf";
  }
  void TearDown() override { fs::remove_all(dir_); }

  fake::SavedEnvironment environment_{"XDG_CONFIG_HOME"};
  fs::path dir_;
  fs::path file_;
};

// Made with its folder when first kept; later writes keep the other lines and comments, put
// the setting in place of its first line and drop its later ones, and leave no temporary file.
TEST_F(RecorderConfigFileTest, AWriteKeepsTheRestOfTheFile) {
  EXPECT_TRUE(hardware::ReadEnvelopeSetting()) << "no file: the default";
  ASSERT_FALSE(hardware::KeepEnvelopeSetting(false).has_value());
  EXPECT_EQ(ReadAll(file_), "envelope=off\n");
  EXPECT_FALSE(hardware::ReadEnvelopeSetting());

  std::ofstream(file_) << "# by hand\nenvelope = off\r\nenvelope=off\n";
  chmod(file_.c_str(), 0600);
  ASSERT_FALSE(hardware::KeepEnvelopeSetting(true).has_value());
  EXPECT_EQ(ReadAll(file_), "# by hand\nenvelope=on\n");
  EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write)
      << "the file keeps its mode";
  EXPECT_EQ(std::distance(fs::directory_iterator(file_.parent_path()), {}), 1);
}

// A line velkor does not know is one line on stderr, and the default counts.
TEST_F(RecorderConfigFileTest, AnUnknownLineIsOneLineOnStderrAndTheDefault) {
  fs::create_directories(file_.parent_path());
  std::ofstream(file_) << "envelope=off\nenvelope=aus\nfast=yes\n";
  testing::internal::CaptureStderr();
  EXPECT_TRUE(hardware::ReadEnvelopeSetting());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "velkor: " + file_.string() +
                     ": lines 2, 3 are not envelope=on or envelope=off; taking envelope=on\n");
}

// A FIFO in the file's place would hang the program: never opened, said once, the default;
// and never written through.
TEST_F(RecorderConfigFileTest, WhatIsNotARegularFileIsRefused) {
  fs::create_directories(file_.parent_path());
  ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(hardware::ReadEnvelopeSetting());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "velkor: " + file_.string() + " is not a regular file; taking envelope=on\n");
  const std::optional<hardware::report::KeepProblem> why = hardware::KeepEnvelopeSetting(false);
  ASSERT_TRUE(why.has_value());
  EXPECT_TRUE(std::holds_alternative<hardware::report::TargetNotRegular>(*why));
  EXPECT_TRUE(fs::is_fifo(file_));
}

}  // namespace
