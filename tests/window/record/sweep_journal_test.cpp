// The running sweep's journal: the names it takes, whole lines that survive a kill of the
// program, a write that fails cut back to its last whole line, and the picture at its end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "FakeSystemCalls.h"
#include "SweepJournal.h"

namespace {

namespace fs = std::filesystem;

constexpr char kHeader[] = "time,column,ch0,ch1,ch2,ch3,status\r\n";

std::string Line(int column) {
  return "2026-12-16T10:00:00.000+01:00," + std::to_string(column) + ",1,2,3,4,\r\n";
}

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

class SweepJournalTest : public testing::Test {
 protected:
  SweepJournalTest() {
    char dir_template[] = "/tmp/velkor-journal-XXXXXX";
    dir_ = mkdtemp(dir_template);
  }
  ~SweepJournalTest() override { fs::remove_all(dir_); }

  std::string Stem() const { return (dir_ / "velkor-2026-12-16-100000").string(); }

  fs::path dir_;
};

// The .csv and the .png of the name are both free; a name taken either way is passed over.
TEST_F(SweepJournalTest, TakesTheFirstNameWhoseCsvAndPngAreBothFree) {
  std::ofstream(Stem() + ".png") << "";
  std::ofstream(Stem() + "-2.csv") << "";
  SweepJournal journal;
  ASSERT_EQ(journal.Start(Stem(), kHeader), 0);
  EXPECT_EQ(journal.Stem(), Stem() + "-3");
  ASSERT_EQ(journal.Append(Line(0)), 0);
  EXPECT_EQ(ReadAll(Stem() + "-3.csv"), kHeader + Line(0)) << "written while it runs";
  EXPECT_EQ(journal.Finish("picture"), 0);
  EXPECT_EQ(ReadAll(Stem() + "-3.png"), "picture");
  EXPECT_EQ(Names(dir_), (std::set<std::string>{
                             "velkor-2026-12-16-100000.png", "velkor-2026-12-16-100000-2.csv",
                             "velkor-2026-12-16-100000-3.csv", "velkor-2026-12-16-100000-3.png"}));
}

// A picture of that name that came meanwhile is kept: the journal's picture is not written,
// and its CSV stays whole.
TEST_F(SweepJournalTest, APictureWhoseNameWasTakenMeanwhileReplacesNothing) {
  SweepJournal journal;
  ASSERT_EQ(journal.Start(Stem(), kHeader), 0);
  ASSERT_EQ(journal.Append(Line(0)), 0);
  std::ofstream(Stem() + ".png") << "someone else's";
  EXPECT_EQ(journal.Finish("picture"), EEXIST);
  EXPECT_EQ(journal.Error(), 0) << "the CSV is fine";
  EXPECT_EQ(ReadAll(Stem() + ".png"), "someone else's");
  EXPECT_EQ(ReadAll(Stem() + ".csv"), kHeader + Line(0));
  EXPECT_EQ(Names(dir_).size(), 2u) << "no temporary file left";
}

struct Failure {
  const char* name;
  std::optional<size_t> room;  // a disk that fills up after this many more bytes
  int error;                   // or every write failing so
};

void PrintTo(const Failure& c, std::ostream* os) {
  *os << c.name;
}

class SweepJournalFailureTest : public SweepJournalTest,
                                public testing::WithParamInterface<Failure> {};

// A line cut short would read as a value that was never measured: the file is cut back to its
// last whole line, the journal stops there, and its end writes no picture.
TEST_P(SweepJournalFailureTest, AFailedWriteLeavesWholeLinesAndNoPicture) {
  fake::SystemCalls calls;
  fake::InstallSystemCalls(calls);
  SweepJournal journal;
  ASSERT_EQ(journal.Start(Stem(), kHeader + Line(0)), 0);
  ASSERT_EQ(journal.Append(Line(1)), 0);
  {
    std::lock_guard lock(fake::SystemCallsMutex());
    calls.write_room = GetParam().room;
    if (GetParam().error != 0) calls.fail_with["write"] = GetParam().error;
  }
  const int expected = GetParam().error != 0 ? GetParam().error : ENOSPC;
  EXPECT_EQ(journal.Append(Line(2)), expected);
  EXPECT_EQ(journal.Append(Line(3)), expected) << "it stopped";
  EXPECT_EQ(journal.Error(), expected);
  EXPECT_EQ(journal.Finish("picture"), expected);
  fake::RestoreSystemCalls();
  EXPECT_EQ(ReadAll(Stem() + ".csv"), kHeader + Line(0) + Line(1));
  EXPECT_FALSE(fs::exists(Stem() + ".png"));
  EXPECT_GE(calls.count["ftruncate"], 1);
}

// A journal whose header cannot be written leaves no file: a sweep on a full disk would
// otherwise leave an empty CSV each time.
TEST_P(SweepJournalFailureTest, AJournalThatCannotStartLeavesNoFile) {
  fake::SystemCalls calls;
  calls.write_room = GetParam().room;
  if (GetParam().error != 0) calls.fail_with["write"] = GetParam().error;
  fake::InstallSystemCalls(calls);
  SweepJournal journal;
  const int expected = GetParam().error != 0 ? GetParam().error : ENOSPC;
  EXPECT_EQ(journal.Start(Stem(), kHeader + Line(0)), expected);
  EXPECT_EQ(journal.Stem(), Stem()) << "the name it tried, for the message";
  EXPECT_EQ(journal.Append(Line(1)), expected);
  EXPECT_EQ(journal.Finish("picture"), expected);
  fake::RestoreSystemCalls();
  EXPECT_EQ(calls.count["create"], 1);
  EXPECT_TRUE(Names(dir_).empty());
}

INSTANTIATE_TEST_SUITE_P(Writes, SweepJournalFailureTest,
                         testing::Values(Failure{"DiskFullInTheMiddleOfALine", 10, 0},
                                         Failure{"DiskFullAtALineEnd", 0, 0},
                                         Failure{"FolderGone", std::nullopt, EIO}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every line whose write has returned is in the file after the writer is killed, and the file
// holds nothing but whole lines.
TEST_F(SweepJournalTest, EveryLineWrittenSurvivesAKill) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl(JOURNAL_WRITER, JOURNAL_WRITER, Stem().c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  FILE* reported = fdopen(out[0], "r");
  int last = -1;
  for (int line = 0; line < 2000 && std::fscanf(reported, "%d", &last) == 1; ++line) {
    ASSERT_EQ(last, line);
  }
  kill(writer, SIGKILL);
  int status = 0;
  waitpid(writer, &status, 0);
  std::fclose(reported);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "it ran until killed";
  ASSERT_EQ(last, 1999);

  const std::string text = ReadAll(Stem() + ".csv");
  ASSERT_TRUE(text.starts_with(kHeader));
  std::string expected = kHeader;
  for (int line = 0; expected.size() < text.size(); ++line) expected += Line(line);
  EXPECT_EQ(text, expected) << "whole lines in order";
  EXPECT_GE(text.size(), (kHeader + Line(0)).size() + 1999 * Line(1).size());
}

}  // namespace
