// The file layer on a real scratch directory: DOS-style paths mapped onto the host,
// names matched without regard to case, listings, whole-file replacement, injected faults and
// the input/output error report.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_program.h"

namespace quipster {
namespace {

namespace fs = std::filesystem;

// Each test runs on a fresh fixture, so files and fault plans of one test never reach another. The
// file layer gets the scratch directory as its current directory, which is why the bare names in
// the tests land there.
class FilesTest : public ::testing::Test {
 protected:
  FilesTest() : files(HostPath(scratch.path().string())) {}

  std::string Host(const std::string& relative) const {
    return (scratch.path() / relative).string();
  }
  // Every entry of the scratch directory (or a folder of it), sorted by byte order.
  std::vector<std::string> Entries(const std::string& relative = "") const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(scratch.path() / relative)) {
      names.push_back(e.path().filename().string());
    }
    // A directory iterator gives entries in no set order, so comparing with a fixed list needs the
    // sort.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Creates the file through the file layer, where scratch.WriteFile goes around it. A failed open
  // ends only this helper: ASSERT_NE returns from here and the calling test runs on.
  void Write(const std::string& path, std::string_view text) {
    std::unique_ptr<File> file = files.Open(path, OpenMode::kCreate);
    ASSERT_NE(file, nullptr) << path;
    file->Write(text);
    file->Close();
  }

  // Must stay declared before `files`: members are built in declaration order, and the constructor
  // reads scratch.path() to build the file system.
  testing::ScratchDirectory scratch;
  FileSystem files;
};

TEST_F(FilesTest, CurrentDirectoryIsDriveCAndTheHostDirectory) {
  EXPECT_EQ(FileSystem(HostPath("/home/ann/mail")).CurrentDirectory().str(), "C:\\home\\ann\\mail");
  // The root already ends in its separator, so it must come out with one backslash and not two.
  EXPECT_EQ(FileSystem(HostPath("/")).CurrentDirectory().str(), "C:\\");
  EXPECT_EQ(files.CurrentDirectory().str(), scratch.DosPath());
}

TEST_F(FilesTest, PathsMapOntoTheHost) {
  fs::create_directories(scratch.path() / "Sub");
  scratch.WriteFile("Sub/Test1.idx", "x");
  scratch.WriteFile("Mixed.TXT", "x");
  // These two names differ only in case, so the test needs a host directory that tells case apart.
  // For "Pair.Txt", which matches neither exactly, 'P' (0x50) sorts before 'p' (0x70), so PAIR.TXT
  // is the answer.
  scratch.WriteFile("pair.txt", "lower");
  scratch.WriteFile("PAIR.TXT", "upper");
  const std::string root = scratch.path().string();
  auto upper = [](std::string text) {
    // toupper is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the step through unsigned char.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  struct PathCase {
    std::string dos;
    std::string host;
  };
  const PathCase cases[] = {
      // A drive letter and a backslash is the host's root; every drive is the same one.
      {"C:\\", "/"},
      {"D:\\tmp", "/tmp"},
      {"\\tmp", "/tmp"},
      {scratch.DosPath() + "\\SUB\\TEST1.IDX", root + "/Sub/Test1.idx"},
      // Through the working directory as the host spells it, or in another case.
      {scratch.DosPath(), root},
      {scratch.DosPath() + "\\mixed.txt", root + "/Mixed.TXT"},
      {upper(scratch.DosPath()) + "\\mixed.txt", root + "/Mixed.TXT"},
      {scratch.DosPath() + "x\\mixed.txt", root + "x/mixed.txt"},  // not the directory itself
      // A drive letter without a backslash, or no drive, is the current directory.
      {"C:Mixed.TXT", root + "/Mixed.TXT"},
      {"a:sub\\test1.idx", root + "/Sub/Test1.idx"},
      {"mixed.txt", root + "/Mixed.TXT"},
      {"sub\\TEST1.IDX", root + "/Sub/Test1.idx"},
      // An exact match is preferred to a case-blind one.
      {"pair.txt", root + "/pair.txt"},
      {"PAIR.TXT", root + "/PAIR.TXT"},
      {"Pair.Txt", root + "/PAIR.TXT"},  // none exact: the first in byte order
      // A name that matches nothing is used as given, each component on its own.
      {"New.Dta", root + "/New.Dta"},
      {"SUB\\New.Dta", root + "/Sub/New.Dta"},
      {"NoDir\\Sub\\x", root + "/NoDir/Sub/x"},
      {"sub\\\\test1.idx", root + "/Sub/Test1.idx"},  // an empty component is skipped
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(files.HostPathOf(c.dos).str(), c.host) << c.dos;
  }
}

TEST_F(FilesTest, OpeningUsesTheExistingFileWhateverItsCase) {
  scratch.WriteFile("Test1.idx", "old contents");
  // kCreate on a name that exists in another case must empty and reuse that file. The single entry
  // shows that no second file appeared, and reading back "new" rather than "new contents" shows
  // that the longer old text was cut.
  Write("test1.IDX", "new");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Test1.idx"}));
  EXPECT_EQ(scratch.ReadFile("Test1.idx"), "new");

  std::unique_ptr<File> file = files.Open("TEST1.IDX", OpenMode::kRead);
  ASSERT_NE(file, nullptr);
  char bytes[3];
  file->ReadExact(bytes, 3);
  EXPECT_EQ(std::string(bytes, 3), "new");
}

TEST_F(FilesTest, ANewFileIsCreatedWithTheNameAsGiven) {
  Write("Cookies.Txt", "a");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Cookies.Txt"}));
  // Creation keeps the spelling given, while lookup ignores case.
  EXPECT_TRUE(files.Exists("COOKIES.TXT"));
  EXPECT_FALSE(files.Exists("cookies.dta"));
}

// Open reports a failure as nullptr plus a number and does not throw. The table separates a
// missing last component (file not found) from a missing or non-directory component on the way
// (path not found), and expects access denied for a directory opened as a file and for kCreateNew
// on an existing name.
TEST_F(FilesTest, OpenFailuresAreReturnedWithTheirNumber) {
  scratch.WriteFile("there", "x");
  fs::create_directories(scratch.path() / "dir");
  struct OpenCase {
    const char* path;
    OpenMode mode;
    int error;
  };
  const OpenCase cases[] = {
      {"missing", OpenMode::kRead, kIoFileNotFound},
      {"missing", OpenMode::kReadWrite, kIoFileNotFound},
      {"NoDir\\x", OpenMode::kCreate, kIoPathNotFound},
      {"NoDir\\x", OpenMode::kRead, kIoPathNotFound},
      {"THERE", OpenMode::kCreateNew, kIoAccessDenied},
      {"there\\x", OpenMode::kRead, kIoPathNotFound},
      {"dir", OpenMode::kRead, kIoAccessDenied},
      {"DIR", OpenMode::kCreate, kIoAccessDenied},
  };
  for (const OpenCase& c : cases) {
    // Set back for every case, so that a number left by the case before cannot pass for this
    // one's.
    int error = 0;
    EXPECT_EQ(files.Open(c.path, c.mode, &error), nullptr) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
  // The refused kCreateNew on "THERE" must not have emptied the file.
  EXPECT_EQ(scratch.ReadFile("there"), "x");
  int error = 0;
  EXPECT_EQ(files.BeginReplace("NoDir\\x.msg", &error), nullptr);
  EXPECT_EQ(error, kIoPathNotFound);
}

// A pattern has to cover the whole name: "T?ST" fails on "test1" because the final '1' is left
// over. '*' may stand for nothing, so "**x" matches "x", but '?' needs exactly one character.
TEST(WildcardTest, Table) {
  struct WildcardCase {
    const char* pattern;
    const char* name;
    bool match;
  };
  const WildcardCase cases[] = {
      {"*.IDX", "test1.idx", true},
      {"*.IDX", "TEST1.IDX", true},
      {"*.IDX", "test1.idx~", false},
      {"*.IDX", ".test1.idx.0a1b2c3d~", false},
      {"*.IDX", "idx", false},
      {"T?ST*", "test1.dta", true},
      {"T?ST", "test1", false},
      {"*", "", true},
      {"?", "", false},
      {"*a*b", "xAyB", true},
      {"*a*b", "xAyBc", false},
      {"a*", "b", false},
      {"**x", "x", true},
  };
  for (const WildcardCase& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

TEST_F(FilesTest, ListingIsSortedWithoutRegardToCase) {
  // The names are chosen to tell the orders apart: by bytes alone, "Zed.idx" would come before
  // "a.idx". "B.idx" and "b.IDX" are equal without case, so byte order decides and puts 'B' first.
  for (const char* name : {"b.IDX", "Zed.idx", "a.idx", "C.Idx", "c.txt", "B.idx"}) {
    scratch.WriteFile(name, "");
  }
  fs::create_directories(scratch.path() / "Sub");
  scratch.WriteFile("Sub/one.IDX", "");
  // "c.txt" falls to the pattern, and "one.IDX" is missing because a listing does not go down into
  // folders.
  EXPECT_EQ(files.List("", "*.IDX"),
            (std::vector<std::string>{"a.idx", "B.idx", "b.IDX", "C.Idx", "Zed.idx"}));
  EXPECT_EQ(files.List("SUB", "*.idx"), (std::vector<std::string>{"one.IDX"}));
  // A folder that does not exist gives an empty list, not an exception.
  EXPECT_EQ(files.List("NoDir", "*.IDX"), std::vector<std::string>{});
}

TEST_F(FilesTest, ReplacementKeepsPermissions) {
  scratch.WriteFile("GOLDED.MSG", "old");
  // The new version is a separate file until the commit, so the old file's mode has to be carried
  // over to it.
  ASSERT_EQ(::chmod(Host("GOLDED.MSG").c_str(), 0640), 0);
  std::unique_ptr<FileReplacement> replacement = files.BeginReplace("golded.msg");
  ASSERT_NE(replacement, nullptr);
  replacement->file().Write("new version");
  EXPECT_EQ(scratch.ReadFile("GOLDED.MSG"), "old") << "nothing changes before the commit";
  replacement->Commit();
  replacement.reset();
  // One entry under the old spelling: the replacement was begun as "golded.msg" but took the
  // existing name, and no working file is left.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"GOLDED.MSG"}));
  EXPECT_EQ(scratch.ReadFile("GOLDED.MSG"), "new version");
  struct stat st;
  ASSERT_EQ(::stat(Host("GOLDED.MSG").c_str(), &st), 0);
  // st_mode also holds the file type; the mask leaves the permission bits and the set-id and
  // sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FilesTest, ReplacementThroughALinkReplacesItsTarget) {
  fs::create_directories(scratch.path() / "real");
  scratch.WriteFile("real/message.txt", "old");
  // The target is relative, so it is resolved from the directory that holds the link, not from the
  // process's working directory.
  fs::create_symlink("real/message.txt", scratch.path() / "msg.lnk");
  std::unique_ptr<FileReplacement> replacement = files.BeginReplace("MSG.LNK");
  ASSERT_NE(replacement, nullptr);
  replacement->file().Write("new");
  replacement->Commit();
  replacement.reset();
  // Renaming the new version onto the link's own name would have turned the link into a plain file
  // and left real/message.txt old.
  EXPECT_TRUE(fs::is_symlink(scratch.path() / "msg.lnk"));
  EXPECT_EQ(scratch.ReadFile("real/message.txt"), "new");
  EXPECT_EQ(Entries("real"), (std::vector<std::string>{"message.txt"}));
}

TEST_F(FilesTest, AnUncommittedReplacementLeavesTheOldFile) {
  scratch.WriteFile("Test1.txt", "old");
  {
    // The inner block ends the replacement's life without a Commit, and its destructor has to
    // remove the working file.
    std::unique_ptr<FileReplacement> replacement = files.BeginReplace("Test1.txt");
    ASSERT_NE(replacement, nullptr);
    replacement->file().Write(std::string(200000, 'n'));  // more than one buffer: on disk
    EXPECT_EQ(Entries().size(), 2u) << "the new version is written beside the old";
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Test1.txt"}));
  EXPECT_EQ(scratch.ReadFile("Test1.txt"), "old");
}

TEST_F(FilesTest, AFailingCommitLeavesTheOldFile) {
  for (FaultKind kind : {FaultKind::kWrite, FaultKind::kRename, FaultKind::kClose}) {
    scratch.WriteFile("Test1.txt", "old");
    // With a countdown of 1 the first operation of this kind fails. The plan is set before
    // BeginReplace, yet none of the three kinds may strike until Commit: the three bytes written
    // below stay in the buffer, so even the write fault shows up only there.
    files.SetFaultPlan({.kind = kind, .countdown = 1});
    std::unique_ptr<FileReplacement> replacement = files.BeginReplace("Test1.txt");
    ASSERT_NE(replacement, nullptr);
    replacement->file().Write("new");
    EXPECT_THROW(replacement->Commit(), IoError) << static_cast<int>(kind);
    // Destroyed while the plan is still in force, so cleaning up after the failure is tested too.
    // The plan is cleared afterwards, before the next round.
    replacement.reset();
    files.SetFaultPlan({});
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Test1.txt"})) << static_cast<int>(kind);
    EXPECT_EQ(scratch.ReadFile("Test1.txt"), "old") << static_cast<int>(kind);
  }
}

TEST_F(FilesTest, ANewFileCanBeReplacedIntoPlace) {
  std::unique_ptr<FileReplacement> replacement = files.BeginReplace("Fresh.Txt");
  ASSERT_NE(replacement, nullptr);
  replacement->file().Write("first");
  replacement->Commit();
  replacement.reset();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Fresh.Txt"}));
  EXPECT_EQ(scratch.ReadFile("Fresh.Txt"), "first");
}

TEST_F(FilesTest, FaultCountdownFailsTheNthOperation) {
  // Countdown 2 lets the first open through, fails the second and leaves the third alone. The
  // count of 3 below includes the failed open but not scratch.WriteFile, which does not pass
  // through this file system.
  files.SetFaultPlan({.kind = FaultKind::kOpen, .countdown = 2});
  scratch.WriteFile("a", "x");
  EXPECT_NE(files.Open("a", OpenMode::kRead), nullptr);
  int error = 0;
  EXPECT_EQ(files.Open("a", OpenMode::kRead, &error), nullptr);
  EXPECT_EQ(error, kIoAccessDenied);
  EXPECT_NE(files.Open("a", OpenMode::kRead), nullptr) << "only the second one fails";
  EXPECT_EQ(files.OperationCount(FaultKind::kOpen), 3);

  files.SetFaultPlan({.kind = FaultKind::kWrite, .countdown = 1});
  std::unique_ptr<File> file = files.Open("b", OpenMode::kCreate);
  ASSERT_NE(file, nullptr);
  file->Write("buffered");
  // Write only fills the buffer, so the failure comes from Close. The exception is caught by hand
  // because its code, operation and file name are checked, which EXPECT_THROW does not allow.
  try {
    file->Close();
    ADD_FAILURE() << "the write did not fail";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), kIoWriteFailed);
    EXPECT_EQ(e.operation(), "write");
    EXPECT_EQ(e.file(), "b");
  }

  files.SetFaultPlan({.kind = FaultKind::kRead, .countdown = 1});
  // The read plan has taken the place of the write plan, so this open succeeds and the fault waits
  // for the first Read.
  file = files.Open("a", OpenMode::kRead);
  ASSERT_NE(file, nullptr);
  char c;
  EXPECT_THROW(file->Read(&c, 1), IoError);
}

TEST_F(FilesTest, AStickyFaultKeepsFailing) {
  // Sticky keeps the fault going once the countdown is reached: A is deleted, B fails as the
  // second operation, and C fails as well. Delete reports this as false and does not throw.
  files.SetFaultPlan({.kind = FaultKind::kDelete, .countdown = 2, .sticky = true});
  for (const char* name : {"a", "b", "c"}) scratch.WriteFile(name, "");
  EXPECT_TRUE(files.Delete("A"));
  EXPECT_FALSE(files.Delete("B"));
  EXPECT_FALSE(files.Delete("C"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"b", "c"}));
}

TEST_F(FilesTest, CreateNewNeverFollowsAPlantedLink) {
  scratch.WriteFile("victim", "precious");
  // One link leads to an existing file and one to nothing. Both names are taken as far as
  // kCreateNew is concerned: following the first would overwrite "victim", and following the
  // second would create "nowhere".
  fs::create_symlink(scratch.path() / "victim", scratch.path() / "quipster.tmp");
  fs::create_symlink(scratch.path() / "nowhere", scratch.path() / "dangling.tmp");
  int error = 0;
  EXPECT_EQ(files.Open("Quipster.Tmp", OpenMode::kCreateNew, &error), nullptr);
  // Only a nonzero number is asked for here, not a particular one.
  EXPECT_NE(error, 0);
  EXPECT_EQ(files.Open("DANGLING.TMP", OpenMode::kCreateNew, &error), nullptr);
  EXPECT_EQ(scratch.ReadFile("victim"), "precious");
  EXPECT_FALSE(fs::exists(scratch.path() / "nowhere"));
}

TEST_F(FilesTest, InputOutputErrorReport) {
  IoError disk_full(kIoWriteFailed, "write", "GOLDED.MSG", "No space left on device");
  EXPECT_EQ(disk_full.Report(),
            "I/O error 101: write failed on GOLDED.MSG: No space left on device");

  scratch.WriteFile("short.dta", "12345");
  std::unique_ptr<File> file = files.Open("SHORT.DTA", OpenMode::kRead);
  ASSERT_NE(file, nullptr);
  // 81 bytes are wanted and the file has 5, so ReadExact must throw and not return a partly filled
  // record.
  char record[81];
  try {
    file->ReadExact(record, sizeof record);
    ADD_FAILURE() << "a short record was read";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), kIoReadPastEnd);
    // The report names the file as it was passed to Open, not as the directory spells it
    // (short.dta).
    EXPECT_EQ(e.Report(), "I/O error 100: read failed on SHORT.DTA: read past the end of the file");
  }
}

TEST(ErrorCodeTest, HostErrorsMapToRunTimeNumbers) {
  // ENOENT alone cannot say whether the file or a directory before it is missing, so the plain
  // mapping takes it as the file. OpenErrorCode, which also gets the path, tells the two apart.
  EXPECT_EQ(FileSystem::ErrorCode(ENOENT), kIoFileNotFound);
  EXPECT_EQ(FileSystem::ErrorCode(ENOTDIR), kIoPathNotFound);
  EXPECT_EQ(FileSystem::ErrorCode(EMFILE), kIoTooManyOpenFiles);
  EXPECT_EQ(FileSystem::ErrorCode(EACCES), kIoAccessDenied);
  EXPECT_EQ(FileSystem::ErrorCode(ENOSPC), kIoWriteFailed);
}

// Reads and writes mixed on one buffered file land where the position says.
TEST_F(FilesTest, MixedReadsAndWritesKeepTheirPlace) {
  std::unique_ptr<File> file = files.Open("records.dta", OpenMode::kCreate);
  ASSERT_NE(file, nullptr);
  file->Write("aaaabbbbcccc");
  // A file opened with kCreate can be read as well, and the read must see the bytes just written
  // even if they are still buffered.
  file->Seek(4);
  char four[4];
  file->ReadExact(four, 4);
  EXPECT_EQ(std::string(four, 4), "bbbb");
  file->Write("XX");  // at 8, after the read
  file->Seek(0);
  file->Write("Y");
  // Both writes fell inside the existing bytes, giving "YaaabbbbXXcc", so the size is still 12.
  EXPECT_EQ(file->Size(), 12u);
  file->Seek(6);
  // Cuts at the current position, 6, which leaves "Yaaabb".
  file->Truncate();
  file->Close();
  EXPECT_EQ(scratch.ReadFile("records.dta"), "Yaaabb");
}

}  // namespace
}  // namespace quipster
