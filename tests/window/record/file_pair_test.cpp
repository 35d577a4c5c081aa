// The picture and the data go in place together or not at all, and never over a file the
// caller did not agree to replace.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "FilePair.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own fresh folder from mkdtemp, and the destructor removes it with everything
// in it.
class FilePairTest : public testing::Test {
 protected:
  FilePairTest() {
    // mkdtemp fills in the XXXXXX in place, hence a writable string whose data() is passed.
    std::string pattern = (fs::temp_directory_path() / "file-pair-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
  }
  ~FilePairTest() override { fs::remove_all(folder_); }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  // Written in binary so Read compares contents byte for byte.
  void Put(const std::string& name, const std::string& text) const {
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    // Reads the whole file; a file that does not exist reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Every name in the folder, hidden ones too: a temporary left behind shows here.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Names() checks membership of this folder exactly, so any temporary left behind makes the
  // comparisons fail.
  fs::path folder_;
};

TEST_F(FilePairTest, WritesBothAndLeavesNothingElse) {
  // kFail with nothing in the way writes both files under the stem as given.
  const PairResult result = WriteFilePair(Path("sweep"), "picture", "data", Collision::kFail);
  EXPECT_EQ(result.error, 0);
  EXPECT_EQ(result.stem, Path("sweep"));
  EXPECT_EQ(Names(), (std::set<std::string>{"sweep.png", "sweep.csv"}));
  EXPECT_EQ(Read("sweep.png"), "picture");
  EXPECT_EQ(Read("sweep.csv"), "data");
}

// name labels the test instance; file is the one name taken before any write.
struct Existing {
  const char* name;
  const char* file;  // there before the pair is written
};

class FilePairCollisionTest : public FilePairTest, public testing::WithParamInterface<Existing> {};

TEST_P(FilePairCollisionTest, EitherNameTakenFailsOrMovesOnButNeverOverwrites) {
  const std::string taken = GetParam().file;
  Put(taken, "old");

  // kFail with either name taken returns EEXIST and writes neither file.
  const PairResult failed = WriteFilePair(Path("sweep"), "picture", "data", Collision::kFail);
  EXPECT_EQ(failed.error, EEXIST);
  EXPECT_EQ(Names(), std::set<std::string>{taken});

  // kNextFreeName skips the plain stem because one of its two names is taken, giving -2. The next
  // call finds -2 fully taken and gives -3.
  const PairResult moved =
      WriteFilePair(Path("sweep"), "picture", "data", Collision::kNextFreeName);
  EXPECT_EQ(moved.error, 0);
  EXPECT_EQ(moved.stem, Path("sweep-2"));
  const PairResult again =
      WriteFilePair(Path("sweep"), "picture 3", "data 3", Collision::kNextFreeName);
  EXPECT_EQ(again.stem, Path("sweep-3"));
  EXPECT_EQ(Names(), (std::set<std::string>{taken, "sweep-2.png", "sweep-2.csv", "sweep-3.png",
                                            "sweep-3.csv"}));
  EXPECT_EQ(Read(taken), "old");
  EXPECT_EQ(Read("sweep-3.csv"), "data 3");

  // kReplace writes both files under the plain stem, overwriting the file that was taken.
  const PairResult replaced = WriteFilePair(Path("sweep"), "picture", "data", Collision::kReplace);
  EXPECT_EQ(replaced.error, 0);
  EXPECT_EQ(Read("sweep.png"), "picture");
  EXPECT_EQ(Read("sweep.csv"), "data");
}

// Two instances, so that each of the two names gets its turn as the taken one.
INSTANTIATE_TEST_SUITE_P(Names, FilePairCollisionTest,
                         testing::Values(Existing{"Picture", "sweep.png"},
                                         Existing{"Data", "sweep.csv"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The parent path is a regular file. Every collision mode then fails with ENOTDIR and leaves only
// that file.
TEST_F(FilePairTest, AFolderThatIsAFileFailsWithoutLeavingAnything) {
  Put("plain", "not a folder");
  for (const Collision collision :
       {Collision::kFail, Collision::kReplace, Collision::kNextFreeName}) {
    EXPECT_EQ(WriteFilePair(Path("plain/sweep"), "picture", "data", collision).error, ENOTDIR);
  }
  EXPECT_EQ(Names(), std::set<std::string>{"plain"});
}

}  // namespace
