// Corrupt and hostile inputs, from the user's disk or mail editor, through the real stages: each
// case either completes as a normal run would, or is refused with a clear message and a non-zero
// exit code, and either way no file is torn: a refused run leaves the message and the compiled
// database byte for byte as they were, and no half-written replacement stays behind.
//
// Each case prints one "reliability corrupt-input ..." line that tools/reliability collects.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "database/record_file.h"
#include "database/tagline_reader.h"
#include "database/text_file.h"
#include "platform/files.h"
#include "program/fatal_error.h"
#include "tests/support/database_bytes.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSource = Lines({"Sound one.", "", "Sound", "two.", "", "Sound three."});
const DatabaseBytes kDatabase =
    EncodeTaglines({{"Sound one."}, {"Sound", "two."}, {"Sound three."}}, 4);
const std::string kMessage = Lines({"Hello,", "a body.", "--- Editor 1.0", " * Origin: here"});

enum class Ending { kRefused, kCompletes };

struct Files {
  const ScratchDirectory& scratch;
  void Write(const std::string& name, std::string_view bytes) const {
    scratch.WriteFile(name, bytes);
  }
  void MakeDirectory(const std::string& name) const {
    fs::remove(scratch.path() / name);
    fs::create_directory(scratch.path() / name);
  }
};

struct CorruptCase {
  const char* name;
  std::vector<std::string> arguments;
  std::function<void(const Files&)> damage;  // applied over the sound files
  Ending ending;
  bool compiles = false;  // the run compiles, so the compiled files may be replaced
};

void PrintTo(const CorruptCase& c, std::ostream* out) { *out << c.name; }

std::string Repeat(std::string_view text, size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

const CorruptCase kCases[] = {
    {"IndexNotWholeRecords",
     {"/N"},
     [](const Files& f) { f.Write("Test1.idx", kDatabase.index + "12345"); },
     Ending::kRefused},
    {"LineFileNotWholeRecords",
     {"/N"},
     [](const Files& f) { f.Write("Test1.dta", kDatabase.lines.substr(0, 100)); },
     Ending::kRefused},
    {"FirstLineNegative",
     {"/N"},
     [](const Files& f) {
       f.Write("Test1.idx", IndexBytes(-1, 1));
       f.Write("Test1.dta", LineBytes("x"));
     },
     Ending::kRefused},
    {"FirstLinePastTheEnd",
     {"/N"},
     [](const Files& f) {
       f.Write("Test1.idx", IndexBytes(5, 1));
       f.Write("Test1.dta", LineBytes("x"));
     },
     Ending::kRefused},
    {"FirstLineHuge",
     {"/N"},
     [](const Files& f) {
       f.Write("Test1.idx", IndexBytes(std::numeric_limits<int32_t>::max(), 1));
       f.Write("Test1.dta", LineBytes("x"));
     },
     Ending::kRefused},
    {"LineCountNegative",
     {"/N"},
     [](const Files& f) {
       f.Write("Test1.idx", IndexBytes(0, -3));
       f.Write("Test1.dta", LineBytes("x"));
     },
     Ending::kRefused},
    {"LineCountHuge",
     {"/N"},
     [](const Files& f) {
       f.Write("Test1.idx", IndexBytes(0, std::numeric_limits<int16_t>::max()));
       f.Write("Test1.dta", LineBytes("x") + LineBytes("y"));
     },
     Ending::kRefused},
    {"LineLengthAbove80",
     {"/N"},
     [](const Files& f) {
       f.Write("Test1.idx", IndexBytes(0, 1));
       f.Write("Test1.dta", LineBytes("x", 200));
     },
     Ending::kRefused},
    {"IndexTruncatedToNothing",
     {"/N"},
     [](const Files& f) { f.Write("Test1.idx", ""); },
     Ending::kRefused},
    {"LineFileCutShort",
     {"/N"},
     [](const Files& f) { f.Write("Test1.dta", kDatabase.lines.substr(0, kLineRecordSize)); },
     Ending::kRefused},
    // The line would go into the message as it is, and the next reader of the message would end
    // the line at its CR, or the whole text at its code 26.
    {"LineHoldsACR",
     {"/N"},
     [](const Files& f) {
       f.Write("Test1.idx", IndexBytes(0, 1));
       f.Write("Test1.dta", LineBytes("carriage\rreturn"));
     },
     Ending::kRefused},
    {"LineHoldsACode26",
     {"/N"},
     [](const Files& f) {
       f.Write("Test1.idx", IndexBytes(0, 1));
       f.Write("Test1.dta", LineBytes("end\x1aof text"));
     },
     Ending::kRefused},
    {"UseCountNegative",
     {"/N"},
     [](const Files& f) {
       f.Write("Test1.idx", IndexBytes(0, 1, -5));
       f.Write("Test1.dta", LineBytes("x"));
     },
     Ending::kRefused},
    {"UseCountAtItsMaximum",
     {"/N"},
     [](const Files& f) {
       f.Write("Test1.idx", IndexBytes(0, 1, std::numeric_limits<int32_t>::max()));
       f.Write("Test1.dta", LineBytes("Worn out."));
     },
     Ending::kCompletes},
    {"ReportOverHugeUseCounts",
     {"/R", "/N"},
     [](const Files& f) {
       int32_t big = std::numeric_limits<int32_t>::max();
       f.Write("Test1.idx", IndexBytes(0, 1, big) + IndexBytes(1, 1, big) + IndexBytes(2, 1, 0));
       f.Write("Test1.dta", LineBytes("a") + LineBytes("b") + LineBytes("c"));
     },
     Ending::kCompletes},
    {"SourceWithNulBytes",
     {"/M", "/N"},
     [](const Files& f) {
       f.Write("Test1.txt", Lines({std::string("a\0b", 3), std::string(1, '\0'),
                                   std::string("\0\0\0", 3), "", "c"}));
     },
     Ending::kCompletes,
     true},
    {"SourceLineOf10000Characters",
     {"/M", "/N"},
     [](const Files& f) {
       f.Write("Test1.txt", Lines({"Fine.", "", std::string(10000, 'w'), std::string(1, '\0')}));
     },
     Ending::kRefused,
     true},
    {"SourceIsADirectory",
     {"/M", "/N"},
     [](const Files& f) { f.MakeDirectory("Test1.txt"); },
     Ending::kRefused,
     true},
    {"IndexIsADirectory",
     {"/N"},
     [](const Files& f) { f.MakeDirectory("Test1.idx"); },
     Ending::kRefused,
     true},
    {"MessageIsADirectory",
     {"/N"},
     [](const Files& f) { f.MakeDirectory("GOLDED.MSG"); },
     Ending::kRefused},
    {"TemporaryCopyIsADirectory",
     {"/N"},
     [](const Files& f) { f.MakeDirectory("Quipster.Tmp"); },
     Ending::kRefused},
    {"MessageIsAFifo",
     {"/N"},
     [](const Files& f) {
       fs::remove(f.scratch.path() / "GOLDED.MSG");
       ASSERT_EQ(::mkfifo((f.scratch.path() / "GOLDED.MSG").c_str(), 0600), 0);
     },
     Ending::kRefused},
    {"MessageIsALinkToADevice",
     {"/N"},
     [](const Files& f) {
       fs::remove(f.scratch.path() / "GOLDED.MSG");
       fs::create_symlink("/dev/zero", f.scratch.path() / "GOLDED.MSG");
     },
     Ending::kRefused},
    {"TemporaryCopyIsAPlantedLink",
     {"/N"},
     [](const Files& f) {
       f.Write("victim", "not to be written\r\n");
       fs::create_symlink(f.scratch.path() / "victim", f.scratch.path() / "Quipster.Tmp");
     },
     Ending::kCompletes},
    {"MessageWithoutLineEnd",
     {"/N"},
     [](const Files& f) { f.Write("GOLDED.MSG", "One line and no end"); },
     Ending::kCompletes},
    {"MessageOf100MB",
     {"/N"},
     [](const Files& f) {
       std::string line = std::string(78, 'm') + "\r\n";
       f.Write("GOLDED.MSG", Repeat(line, 100'000'000 / line.size()) + "--- Editor\r\n");
     },
     Ending::kCompletes},
    {"MessageLineOf10MB",
     {"/N"},
     [](const Files& f) {
       // NOLINTNEXTLINE(bugprone-string-constructor): the ten million bytes are the point.
       f.Write("GOLDED.MSG", std::string(10'000'000, 'q') + "\r\n---\r\n");
     },
     Ending::kCompletes},
};

class CorruptInputTest : public ProgramTest, public ::testing::WithParamInterface<CorruptCase> {
 protected:
  void SetUp() override {
    scratch.WriteFile("Test1.txt", kSource);
    scratch.WriteFile("Test1.idx", kDatabase.index);
    scratch.WriteFile("Test1.dta", kDatabase.lines);
    scratch.WriteFile("GOLDED.MSG", kMessage);
    // The source is older than the compiled files, so a run without /M does not recompile.
    fs::last_write_time(scratch.path() / "Test1.txt",
                        fs::last_write_time(scratch.path() / "Test1.idx") - std::chrono::hours(1));
    for (int i = 0; i < 64; ++i) console.AddKey(kKeyEsc);
  }

  // The screen's rows from the first to the last non-empty one.
  std::string Screen() {
    int last = kScreenRows;
    while (last > 1 && Row(last).empty()) --last;
    std::string text;
    for (int row = 1; row <= last; ++row) text += Row(row) + "\n";
    return text;
  }

  // The screen shows an input/output error report or a fatal error's message as a line.
  static bool ShowsReport(const std::string& screen) {
    if (screen.find("\nI/O error ") != std::string::npos) return true;
    for (std::string_view report : {kEmptyDatabase, kRecordOutsideIndex}) {
      if (screen.find("\n" + std::string(report) + "\n") != std::string::npos) return true;
    }
    for (int code = 1; code < 99; ++code) {
      std::string_view message = FatalErrorMessage(code);
      if (!message.empty() &&
          screen.find("\n" + std::string(message) + "\n") != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  std::string Snapshot(const std::string& name) {
    return fs::is_regular_file(scratch.path() / name) ? scratch.ReadFile(name) : "<not a file>";
  }
};

TEST_P(CorruptInputTest, EndsCleanlyWithoutTearingAFile) {
  const CorruptCase& c = GetParam();
  c.damage(Files{scratch});
  if (HasFatalFailure()) return;
  const std::string message = Snapshot("GOLDED.MSG");
  const std::string index = Snapshot("Test1.idx"), lines = Snapshot("Test1.dta");

  // The message is named on the drive's current directory: a long scratch path would not fit
  // the 80 characters a message path may have.
  std::vector<std::string> arguments = c.arguments;
  arguments.push_back("/IC:GOLDED.MSG");
  int code = Run(arguments);
  std::string last = Screen();
  std::string after = Snapshot("GOLDED.MSG");
  bool tagged = after != message && after.find("|_| ") != std::string::npos;
  std::cout << "reliability corrupt-input " << c.name << " exit=" << code
            << " ended=" << (code == 0 ? "completed" : "refused") << " message="
            << (after == message ? "unchanged"
                : tagged         ? "tagged"
                                 : "DAMAGED")
            << "\n";

  if (c.ending == Ending::kRefused) {
    EXPECT_NE(code, 0);
    EXPECT_TRUE(ShowsReport(last)) << "no clear message on the screen:\n" << last;
    EXPECT_TRUE(after == message) << "the message file changed";
    if (!c.compiles) {
      EXPECT_TRUE(Snapshot("Test1.idx") == index) << "the index file changed";
      EXPECT_TRUE(Snapshot("Test1.dta") == lines) << "the line file changed";
    }
  } else {
    EXPECT_EQ(code, 0) << last;
    EXPECT_TRUE(tagged) << "the message was not tagged";
    // Everything of the original is still there, around the tagline and the marker line.
    EXPECT_EQ(after.substr(0, 10), message.substr(0, 10));
    EXPECT_GT(after.size(), message.size());
  }
  if (scratch.Exists("victim")) {
    EXPECT_EQ(scratch.ReadFile("victim"), "not to be written\r\n") << "a planted link was followed";
  }
  if (c.compiles && code == 0) {
    EXPECT_TRUE(ConsistentDatabase(Snapshot("Test1.idx"), Snapshot("Test1.dta")));
  }
  // No half-written replacement is left beside any file.
  for (const auto& entry : fs::directory_iterator(scratch.path())) {
    std::string name = entry.path().filename().string();
    EXPECT_FALSE(name.starts_with(".") && name.ends_with("~")) << "left behind: " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CorruptInputTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CorruptCase>& info) {
                           return std::string(info.param.name);
                         });

class HostileFileTest : public ProgramTest {};

// A file the user cannot read or write. Permissions do not stop root, so there the case cannot
// be made and is skipped; the fault-injection test walks the same failures by FaultPlan.
TEST_F(HostileFileTest, UnreadableMessageIsRefusedAndKeptAsItWas) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: permissions do not stop reads";
  scratch.WriteFile("GOLDED.MSG", kMessage);
  fs::permissions(scratch.path() / "GOLDED.MSG", fs::perms::none);
  for (int i = 0; i < 64; ++i) console.AddKey(kKeyEsc);
  EXPECT_EQ(Run({"/N", "/IC:GOLDED.MSG"}), kFatalExitCode);
  fs::permissions(scratch.path() / "GOLDED.MSG", fs::perms::owner_read);
  EXPECT_EQ(scratch.ReadFile("GOLDED.MSG"), kMessage);
}

// The readers themselves: each damage is found where the data is read, whoever reads it.
class DamagedRecordTest : public ProgramTest {
 protected:
  RecordFile OpenRecords(const std::string& bytes, size_t record_size) {
    scratch.WriteFile("f.rec", bytes);
    auto file = files.Open("f.rec", OpenMode::kRead);
    EXPECT_NE(file, nullptr);
    return RecordFile(std::move(file), record_size);
  }

  // The error a read throws, or "" when it does not.
  template <typename Read>
  std::string ErrorOf(Read read) {
    try {
      read();
    } catch (const IoError& error) {
      EXPECT_EQ(error.code(), kIoReadPastEnd);
      return error.cause();
    }
    return "";
  }
};

TEST_F(DamagedRecordTest, FileOfPartRecordsIsRefusedWhenOpened) {
  std::string cause = ErrorOf([&] { OpenRecords(IndexBytes(0, 1) + "abc", kIndexRecordSize); });
  EXPECT_EQ(cause, "damaged file: 21 bytes is not a whole number of 18-byte records");
  EXPECT_EQ(ErrorOf([&] { OpenRecords(LineBytes("x") + LineBytes("y"), kLineRecordSize); }), "");
  EXPECT_EQ(ErrorOf([&] { OpenRecords("", kLineRecordSize); }), "");
}

TEST_F(DamagedRecordTest, IndexRecordWithNegativeFieldIsRefused) {
  struct {
    std::string bytes;
    std::string cause;
  } cases[] = {
      {IndexBytes(0, 1, 0), ""},
      {IndexBytes(-1, 1, 0), "damaged file: index record 1 has a FirstLine below 0"},
      {IndexBytes(0, -1, 0), "damaged file: index record 1 has a LineCount below 0"},
      {IndexBytes(0, 0, -1), "damaged file: index record 1 has a UseCount below 0"},
  };
  for (const auto& c : cases) {
    RecordFile records = OpenRecords(IndexBytes(0, 0) + c.bytes, kIndexRecordSize);
    records.ReadIndex();
    EXPECT_EQ(ErrorOf([&] { records.ReadIndex(); }), c.cause);
  }
}

TEST_F(DamagedRecordTest, LineRecordLongerThan80IsRefused) {
  for (int length : {0, 80, 81, 255}) {
    RecordFile records = OpenRecords(LineBytes("abc", length), kLineRecordSize);
    std::string expected = length <= 80 ? ""
                                        : "damaged file: line record 0 is " +
                                              std::to_string(length) + " characters long";
    EXPECT_EQ(ErrorOf([&] { records.ReadLine(); }), expected) << length;
  }
}

TEST_F(DamagedRecordTest, LineRecordHoldingALineOrTextEndIsRefused) {
  struct {
    std::string text;
    std::string cause;
  } cases[] = {
      {"plain", ""},
      {"a\rb", "damaged file: line record 1 holds a CR"},
      {"\r", "damaged file: line record 1 holds a CR"},
      {"a\x1a", "damaged file: line record 1 holds a code 26"},
      // An LF ends a line as a CR does: no compile stores one, and it would not read back.
      {"a\nb", "damaged file: line record 1 holds an LF"},
      {"\n", "damaged file: line record 1 holds an LF"},
      {"x\n\r", "damaged file: line record 1 holds an LF"},
      {"a\tb\x0c", ""},
      {std::string("a\0b", 3), ""},
  };
  for (const auto& c : cases) {
    RecordFile records = OpenRecords(LineBytes("first") + LineBytes(c.text), kLineRecordSize);
    records.ReadLine();
    EXPECT_EQ(ErrorOf([&] { records.ReadLine(); }), c.cause) << c.text;
  }
}

TEST_F(DamagedRecordTest, ReadingPastTheEndIsAnError) {
  RecordFile records = OpenRecords(LineBytes("only"), kLineRecordSize);
  records.Seek(1);
  EXPECT_EQ(ErrorOf([&] { records.ReadLine(); }), "read past the end of the file");
  EXPECT_EQ(ErrorOf([&] { records.Seek(-1); }), "record number below 0");
}

// Only regular files are opened or replaced: a directory, a FIFO or a device in a file's place
// is refused at once, for reading (a FIFO would otherwise wait for a writer forever, a device
// hand out endless bytes) and for replacing (a rename would put a file in its place).
TEST_F(HostileFileTest, OnlyRegularFilesAreOpenedOrReplaced) {
  std::filesystem::create_directory(scratch.path() / "dir");
  ASSERT_EQ(::mkfifo((scratch.path() / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", scratch.path() / "zero");
  for (const char* name : {"dir", "fifo", "zero"}) {
    for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kCreate}) {
      int error = 0;
      EXPECT_EQ(files.Open(name, mode, &error), nullptr) << name;
      EXPECT_EQ(error, kIoAccessDenied) << name;
    }
    int error = 0;
    EXPECT_EQ(files.BeginReplace(name, &error), nullptr) << name;
    EXPECT_EQ(error, kIoAccessDenied) << name;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(scratch.path() / "fifo"));
  scratch.WriteFile("plain", "x");
  EXPECT_NE(files.Open("plain", OpenMode::kRead), nullptr);
}

// A run killed while it replaced a file leaves its unfinished copy beside it (the file itself is
// whole). The next replacement of the same file removes such copies, but never one that a running
// replacement still holds, however old, nor a fresh one that has no permissions yet (a
// replacement gives its copy permissions only once it holds its lock), nor anything else.
TEST_F(HostileFileTest, AbandonedCopiesAreRemovedByTheNextReplacement) {
  const fs::path dir = scratch.path();
  auto make = [&](const std::string& name, bool old) {
    scratch.WriteFile(name, "unfinished");
    if (old)
      fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
  };
  make(".Test1.dta.0123abcd~", true);   // abandoned: removed
  make(".Test1.dta.0123abce~", false);  // just made, before its lock: kept
  fs::permissions(dir / ".Test1.dta.0123abce~", fs::perms::none);
  make(".Test1.dta.0123abc0~", false);  // fresh, but left unlocked by a run that is gone: removed
  make(".Test1.dta.0123abcf~", true);   // locked by a run still writing it: kept
  make(".Test1.idx.0123abcd~", true);   // another file's copy: kept
  make(".Test1.dta.notours~", true);    // not a copy's name: kept
  int held = ::open((dir / ".Test1.dta.0123abcf~").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  // A live replacement whose copy has not been written to for an hour.
  auto live = files.BeginReplace("Test1.dta");
  ASSERT_NE(live, nullptr);
  std::vector<std::string> copies;
  for (const auto& entry : fs::directory_iterator(dir)) copies.push_back(entry.path().filename());
  auto mine = std::find_if(copies.begin(), copies.end(), [](const std::string& name) {
    return name.starts_with(".Test1.dta.") && name != ".Test1.dta.0123abce~" &&
           name != ".Test1.dta.0123abcf~" && name != ".Test1.dta.notours~";
  });
  ASSERT_NE(mine, copies.end());
  const std::string live_copy = *mine;
  fs::last_write_time(dir / live_copy, fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_FALSE(scratch.Exists(".Test1.dta.0123abcd~"));
  EXPECT_FALSE(scratch.Exists(".Test1.dta.0123abc0~"));

  auto second = files.BeginReplace("Test1.dta");
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(scratch.Exists(live_copy)) << "a running replacement's copy was removed";
  for (const char* kept : {".Test1.dta.0123abce~", ".Test1.dta.0123abcf~", ".Test1.idx.0123abcd~",
                           ".Test1.dta.notours~"}) {
    EXPECT_TRUE(scratch.Exists(kept)) << kept;
  }
  live->file().Write("new lines");
  live->Commit();
  EXPECT_EQ(scratch.ReadFile("Test1.dta"), "new lines");
  second.reset();
  ::close(held);
}

// The text reader carries a line of any length whole and stops at the first code 26.
TEST_F(HostileFileTest, TextReaderCarriesHugeLinesAndNulBytes) {
  std::string huge(3'000'000, 'h');
  huge[12345] = '\0';
  scratch.WriteFile("t.txt", huge + "\r\n" + std::string("a\0b", 3) + "\r\nlast");
  TextReader reader(files.Open("t.txt", OpenMode::kRead));
  std::string line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, huge);
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, std::string("a\0b", 3));
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(reader.ReadLine(line));
}

}  // namespace
}  // namespace quipster::testing
