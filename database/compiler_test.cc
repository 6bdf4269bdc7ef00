#include "database/compiler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "database/random_pick.h"
#include "database/records.h"
#include "database/text_file.h"
#include "program/fatal_error.h"
#include "tests/support/test_program.h"

namespace quipster {
namespace {

using testing::Lines;

struct Tagline {
  int32_t first_line;
  int16_t line_count;
  bool operator==(const Tagline&) const = default;
};

void PrintTo(const Tagline& t, std::ostream* os) {
  *os << "{" << t.first_line << ", " << t.line_count << "}";
}

const std::string kNul(1, '\0');

class CompilerTest : public testing::ProgramTest {
 protected:
  CompilerTest() { NameDatabase(); }

  void NameDatabase() {
    program->run.DatabaseBase = "Test1";
    program->names.SourceFile = "Test1.txt";
    program->names.LineFile = "Test1.dta";
    program->names.IndexFile = "Test1.idx";
  }

  // Runs the compiler; returns 0, the fatal exit code, or an input/output error's number.
  int Compile() {
    try {
      CompileDatabase(*program);
      return 0;
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    } catch (const IoError& error) {
      return error.code();
    }
  }

  std::vector<IndexRecord> IndexRecords() {
    std::string bytes = scratch.ReadFile("Test1.idx");
    EXPECT_EQ(bytes.size() % kIndexRecordSize, 0u);
    std::vector<IndexRecord> records;
    for (size_t at = 0; at + kIndexRecordSize <= bytes.size(); at += kIndexRecordSize) {
      records.push_back(DecodeIndexRecord(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
    }
    return records;
  }

  std::vector<Tagline> Taglines() {
    std::vector<Tagline> taglines;
    for (const IndexRecord& r : IndexRecords()) taglines.push_back({r.FirstLine, r.LineCount});
    return taglines;
  }

  std::vector<std::string> StoredLines() {
    std::string bytes = scratch.ReadFile("Test1.dta");
    EXPECT_EQ(bytes.size() % kLineRecordSize, 0u);
    std::vector<std::string> lines;
    for (size_t at = 0; at + kLineRecordSize <= bytes.size(); at += kLineRecordSize) {
      lines.emplace_back(
          DecodeLineRecord(reinterpret_cast<const uint8_t*>(bytes.data() + at)).Text());
    }
    return lines;
  }

  std::vector<std::string> DirectoryEntries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Leaves a previous compile's files with recognisable contents.
  void WriteOldCompiledFiles() {
    scratch.WriteFile("Test1.dta", old_lines_);
    scratch.WriteFile("Test1.idx", old_index_);
  }
  void ExpectOldCompiledFilesUnchanged() {
    EXPECT_EQ(scratch.ReadFile("Test1.dta"), old_lines_);
    EXPECT_EQ(scratch.ReadFile("Test1.idx"), old_index_);
    EXPECT_EQ(DirectoryEntries(), (std::vector<std::string>{"Test1.dta", "Test1.idx", "Test1.txt"}))
        << "no half-written file may stay behind";
  }

  const std::string old_lines_ = std::string(1, '\x03') + "old" + std::string(77, '#');
  const std::string old_index_ = std::string(18, '\x07');
};

std::string LfOnlyText() {
  std::string text;
  for (int i = 1; i <= 8; ++i) text += "Tagline number " + std::to_string(i) + "\n";
  return text;
}

struct CompileCase {
  const char* name;
  std::string source;
  std::vector<Tagline> taglines;
  std::vector<std::string> lines;
};

const CompileCase kCompileCases[] = {
    {"empty source", "", {}, {}},
    {"one line without a line end", "A", {{0, 1}}, {"A"}},
    {"final tagline without an empty line after it",
     "A\r\nB\r\n\r\nC",
     {{0, 2}, {2, 1}},
     {"A", "B", "C"}},
    {"trailing CR LF makes no extra tagline", Lines({"A", "B"}), {{0, 2}}, {"A", "B"}},
    {"two empty lines are two empty taglines", Lines({"", ""}), {{0, 0}, {0, 0}}, {}},
    {"a leading empty line is an empty record 0", Lines({"", "A"}), {{0, 0}, {0, 1}}, {"A"}},
    {"three empty lines between taglines give two empty ones",
     Lines({"A", "", "", "", "B"}),
     {{0, 1}, {1, 0}, {1, 0}, {1, 1}},
     {"A", "B"}},
    {"several empty lines at the end", Lines({"A", "", "", ""}), {{0, 1}, {1, 0}, {1, 0}}, {"A"}},
    {"a code-0 line is stored as one space",
     Lines({"A", kNul, "B", "", kNul}),
     {{0, 3}, {3, 1}},
     {"A", " ", "B", " "}},
    {"a line of spaces is not empty", Lines({"  ", "", "B"}), {{0, 1}, {1, 1}}, {"  ", "B"}},
    {"80 characters are accepted",
     Lines({std::string(80, 'x'), std::string(79, 'y') + " "}),
     {{0, 2}},
     {std::string(80, 'x'), std::string(79, 'y') + " "}},
    {"a lone CR or a lone LF ends a line",
     "A\rB\nC\r\n\r\nD",
     {{0, 3}, {3, 1}},
     {"A", "B", "C", "D"}},
    {"LF line ends", "A\nB\n\nC\n", {{0, 2}, {2, 1}}, {"A", "B", "C"}},
    {"LF line ends, none at the end", "A\n\nC", {{0, 1}, {1, 1}}, {"A", "C"}},
    {"LF line ends, empty lines at the end", "A\n\n\n", {{0, 1}, {1, 0}}, {"A"}},
    {"CR line ends", "A\rB\r\rC\r", {{0, 2}, {2, 1}}, {"A", "B", "C"}},
    {"mixed line ends", "A\r\nB\n\rC\r\n\nD", {{0, 2}, {2, 1}, {3, 1}}, {"A", "B", "C", "D"}},
    {"an LF text of 80 characters a line",
     std::string(80, 'x') + "\n" + std::string(80, 'y') + "\n",
     {{0, 2}},
     {std::string(80, 'x'), std::string(80, 'y')}},
    {"a code-0 line in an LF text", std::string("A\n\0\nB\n", 6), {{0, 3}}, {"A", " ", "B"}},
    {"eight LF lines are one tagline of eight",
     LfOnlyText(),
     {{0, 8}},
     {"Tagline number 1", "Tagline number 2", "Tagline number 3", "Tagline number 4",
      "Tagline number 5", "Tagline number 6", "Tagline number 7", "Tagline number 8"}},
    {"code 26 ends the text", "A\r\n\x1a\r\nB\r\n", {{0, 1}}, {"A"}},
};

TEST_F(CompilerTest, CompilesSourceTexts) {
  for (const CompileCase& c : kCompileCases) {
    SCOPED_TRACE(c.name);
    scratch.WriteFile("Test1.txt", c.source);
    NewProgram();
    NameDatabase();
    ASSERT_EQ(Compile(), 0) << screen().ToString();
    EXPECT_EQ(Taglines(), c.taglines);
    EXPECT_EQ(StoredLines(), c.lines);
    for (const IndexRecord& r : IndexRecords()) EXPECT_EQ(r.UseCount, 0);
  }
}

TEST_F(CompilerTest, StoresPaddedLineRecords) {
  scratch.WriteFile("Test1.txt", Lines({"Hi", kNul}));
  ASSERT_EQ(Compile(), 0);
  std::string expected = std::string(1, '\x02') + "Hi" + std::string(78, ' ') +
                         std::string(1, '\x01') + std::string(80, ' ');
  EXPECT_EQ(scratch.ReadFile("Test1.dta"), expected);
}

struct RefusedCase {
  const char* name;
  std::string bad_line;
  std::string source;
};

const RefusedCase kRefusedCases[] = {
    {"81 characters", std::string(81, 'z'), ""},
    {"trailing spaces count", std::string(79, 'z') + "  ", ""},
    {"a 300-character line", std::string(150, 'a') + std::string(150, 'b'), ""},
    {"a line far longer than a piece of the reading", std::string(300000, 'w'), ""},
    {"an LF line of 81", std::string(81, 'v'), "good\n\n" + std::string(81, 'v') + "\nmore\n"},
};

TEST_F(CompilerTest, RefusesLinesOver80CharactersAndKeepsTheOldFiles) {
  for (const RefusedCase& c : kRefusedCases) {
    SCOPED_TRACE(c.name);
    WriteOldCompiledFiles();
    // The bad line comes after a complete tagline: nothing of it may reach the compiled files.
    scratch.WriteFile("Test1.txt",
                      c.source.empty() ? Lines({"good", "", c.bad_line, "more"}) : c.source);
    console.Screen().ClearScreen();
    NewProgram();
    NameDatabase();
    EXPECT_EQ(Compile(), kFatalExitCode);
    const std::string shown = c.bad_line.substr(0, 255);
    EXPECT_EQ(screen().Row(15, false), shown.substr(0, 80));
    EXPECT_EQ(screen().Row(16, false), (shown.substr(80, 80) + std::string(80, ' ')).substr(0, 80));
    EXPECT_EQ(Row(18), "") << "row 18 is cleared before the message";
    EXPECT_EQ(Row(19), "Error in Source (Text) File - Line too long.");
    ExpectOldCompiledFilesUnchanged();
  }
}

TEST_F(CompilerTest, ShowsProgressOverThePreviousLine) {
  for (int row = 8; row <= 15; ++row) screen().WriteAt(1, row, std::string(80, 'X'));
  std::vector<std::string> source(10, "line");
  source.insert(source.end(), {"", "C", "", "D"});
  scratch.WriteFile("Test1.txt", Lines(source));
  ASSERT_EQ(Compile(), 0);
  EXPECT_EQ(Row(8), std::string(80, 'X'));
  EXPECT_EQ(Row(9), "");
  EXPECT_EQ(Row(10), std::string(19, ' ') + "Creating DataFile: Test1");
  EXPECT_EQ(Row(11), "");
  EXPECT_EQ(Row(12), std::string(24, ' ') + "Working Record: 1");
  // "11" after the first tagline, then "1", "2" and "1" written over it without clearing.
  EXPECT_EQ(Row(13), std::string(24, ' ') + "Reading Line # 11");
  EXPECT_EQ(Row(14), "");
  EXPECT_EQ(Row(15), std::string(80, 'X'));
  EXPECT_EQ(screen().CursorColumn(), 1);
  EXPECT_EQ(screen().CursorRow(), 14);
}

// The progress goes on the screen every so many lines, not at every line: what is shown at the
// end, and when a line is refused, must still be what writing every number would have left.
TEST_F(CompilerTest, ShowsTheProgressOfTheLastLineReadWhereverItFalls) {
  struct {
    const char* name;
    std::vector<std::string> source;
    const char* working;
    const char* reading;
    bool refused;
  } cases[] = {
      // 1..1234 and 1235 for the empty line, then 1 and 2 written over "1235".
      {"a long tagline, then a short one", {}, "Working Record: 0", "Reading Line # 2235", false},
      {"a line refused deep inside a tagline",
       {},
       "Working Record: 0",
       "Reading Line # 2001",
       true},
      {"a line refused after many taglines", {}, "Working Record: 1499", "Reading Line # 1", true},
  };
  cases[0].source.assign(1234, "long");
  cases[0].source.insert(cases[0].source.end(), {"", "A", "B"});
  cases[1].source.assign(2000, "good");
  cases[1].source.push_back(std::string(81, 'z'));
  for (int i = 0; i < 1500; ++i) cases[2].source.insert(cases[2].source.end(), {"tag", ""});
  cases[2].source.push_back(std::string(81, 'z'));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratch.WriteFile("Test1.txt", Lines(c.source));
    console.Screen().ClearScreen();
    NewProgram();
    NameDatabase();
    EXPECT_EQ(Compile(), c.refused ? kFatalExitCode : 0);
    EXPECT_EQ(Row(12), std::string(24, ' ') + c.working) << screen().ToString();
    EXPECT_EQ(Row(13), std::string(24, ' ') + c.reading);
    if (c.refused) {
      EXPECT_EQ(Row(15), std::string(81, 'z').substr(0, 80));
      EXPECT_EQ(Row(19), "Error in Source (Text) File - Line too long.");
    }
  }
}

TEST_F(CompilerTest, EmptySourceShowsOnlyTheHeading) {
  scratch.WriteFile("Test1.txt", "");
  ASSERT_EQ(Compile(), 0);
  EXPECT_EQ(Row(10), std::string(19, ' ') + "Creating DataFile: Test1");
  EXPECT_EQ(Row(12), "");
  EXPECT_EQ(Row(13), "");
  EXPECT_EQ(scratch.ReadFile("Test1.dta"), "");
  EXPECT_EQ(scratch.ReadFile("Test1.idx"), "");
}

TEST_F(CompilerTest, DatesEveryTaglineWithToday) {
  console.SetToday({2026, 12, 22, 2});
  scratch.WriteFile("Test1.txt", Lines({"A", "", "", "B"}));
  ASSERT_EQ(Compile(), 0);
  std::vector<IndexRecord> records = IndexRecords();
  ASSERT_EQ(records.size(), 3u);
  for (const IndexRecord& r : records) {
    EXPECT_EQ(r.DateAdded.year, 2026);
    EXPECT_EQ(r.DateAdded.month, 12);
    EXPECT_EQ(r.DateAdded.day, 22);
    EXPECT_EQ(r.DateAdded.day_of_week, 2);
  }
}

TEST_F(CompilerTest, ReplacesThePreviousCompileCompletely) {
  WriteOldCompiledFiles();
  scratch.WriteFile("Test1.txt", Lines({"new"}));
  ASSERT_EQ(Compile(), 0);
  EXPECT_EQ(StoredLines(), std::vector<std::string>{"new"});
  EXPECT_EQ(Taglines(), (std::vector<Tagline>{{0, 1}}));
  EXPECT_EQ(DirectoryEntries(), (std::vector<std::string>{"Test1.dta", "Test1.idx", "Test1.txt"}));
}

TEST_F(CompilerTest, ReplacesCompiledFilesReachedThroughLinksAtTheirTargets) {
  // Databases kept in one place and linked into the directory a run works in: the new files
  // take the targets' places, the links stay and lead to them.
  std::filesystem::create_directory(scratch.path() / "store");
  scratch.WriteFile("store/Test1.dta", old_lines_);
  scratch.WriteFile("store/Test1.idx", old_index_);
  for (const char* name : {"Test1.dta", "Test1.idx"}) {
    std::filesystem::create_symlink(std::string("store/") + name, scratch.path() / name);
  }
  scratch.WriteFile("Test1.txt", Lines({"A", "", "B"}));
  ASSERT_EQ(Compile(), 0);
  for (const char* name : {"Test1.dta", "Test1.idx"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(std::filesystem::is_symlink(scratch.path() / name));
  }
  EXPECT_EQ(StoredLines(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Taglines(), (std::vector<Tagline>{{0, 1}, {1, 1}}));
}

TEST_F(CompilerTest, MakesCompiledFilesWhereLinksToFilesNotMadeYetLead) {
  std::filesystem::create_directory(scratch.path() / "store");
  for (const char* name : {"Test1.dta", "Test1.idx"}) {
    std::filesystem::create_symlink(std::string("store/") + name, scratch.path() / name);
  }
  scratch.WriteFile("Test1.txt", Lines({"A"}));
  ASSERT_EQ(Compile(), 0);
  for (const char* name : {"Test1.dta", "Test1.idx"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(std::filesystem::is_symlink(scratch.path() / name));
    EXPECT_TRUE(std::filesystem::is_regular_file(scratch.path() / "store" / name));
  }
  EXPECT_EQ(StoredLines(), std::vector<std::string>{"A"});
}

// One tagline of `count` lines of 10 characters, 12 bytes each with the line end.
std::vector<std::string> OneLongTagline(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("Line " + std::to_string(100000 + i).substr(1));
  return lines;
}

// `count` taglines of four lines each, an empty line after each.
std::vector<std::string> FourLineTaglines(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    for (const char* part : {"a", "b", "c", "d"}) {
      lines.push_back("Tagline " + std::to_string(i) + " part " + part);
    }
    lines.emplace_back();
  }
  return lines;
}

// Where the deep failures below fall. The reader takes the text 64 KB at a time, so with lines
// of 12 bytes the 5,461st is the last whole one before the second read (the 5,462nd begins 4
// bytes before its end). The line records go out in blocks of 1,011 (80 KB), so the third
// block's write comes with the 3,034th record: the second line of tagline 758, counted from 0,
// the source's line 758 x 5 + 2 = 3,792. Neither is a multiple of 1,024, where the progress is
// shown anyway: without the progress shown at the error, the rows would show line 5,121 and
// line 3,073 (tagline 614, its third line).
struct FailureCase {
  const char* name;
  FaultPlan fault;
  int exit_code;
  const char* message;  // on row 12, or null for an input/output error
  std::vector<std::string> source = {"A", "B", "", "C"};
  // The progress rows after the failure, or null when not checked.
  const char* working = nullptr;
  const char* reading = nullptr;
};

const FailureCase kFailureCases[] = {
    {"line file cannot be created",
     {FaultKind::kOpen, 2},
     kFatalExitCode,
     "Error creating Data File."},
    {"index file cannot be created",
     {FaultKind::kOpen, 3},
     kFatalExitCode,
     "Error creating Index File."},
    {"first write fails", {FaultKind::kWrite, 1}, kIoWriteFailed, nullptr},
    {"every write fails", {FaultKind::kWrite, 1, true}, kIoWriteFailed, nullptr},
    {"the old index cannot be removed", {FaultKind::kDelete, 1}, kIoAccessDenied, nullptr},
    // An input/output error shows the progress of the line the compile stopped at, as showing
    // every line's numbers would have left it.
    {"a read fails deep inside a long tagline",
     {FaultKind::kRead, 2},
     kIoReadPastEnd,
     nullptr,
     OneLongTagline(20000),
     "Working Record: 0",
     // Under a plan of read faults the text is read through the reader's buffer, not mapped.
     // The first read takes a whole piece of the reading, TextReader::kPieceMax bytes: the
     // lines of 12 bytes wholly inside it.
     "Reading Line # 10922"},
    // The line records of a text read mapped go out in blocks of 64 KB, 809 records and a
    // part: the second block is written when the 1,620th record is begun, the fourth line of
    // the 405th tagline.
    {"a write fails after thousands of lines",
     {FaultKind::kWrite, 2},
     kIoWriteFailed,
     nullptr,
     FourLineTaglines(2000),
     "Working Record: 403",
     "Reading Line # 4"},
};

TEST_F(CompilerTest, FailedCompileLeavesTheOldFilesAsTheyWere) {
  for (const FailureCase& c : kFailureCases) {
    SCOPED_TRACE(c.name);
    WriteOldCompiledFiles();
    scratch.WriteFile("Test1.txt", Lines(c.source));
    console.Screen().ClearScreen();
    NewProgram();
    NameDatabase();
    files.SetFaultPlan(c.fault);
    EXPECT_EQ(Compile(), c.exit_code);
    files.SetFaultPlan({});
    if (c.message != nullptr) {
      EXPECT_EQ(Row(12), c.message) << screen().ToString();
    }
    if (c.working != nullptr) {
      EXPECT_EQ(Row(12), std::string(24, ' ') + c.working) << screen().ToString();
      EXPECT_EQ(Row(13), std::string(24, ' ') + c.reading);
    }
    ExpectOldCompiledFilesUnchanged();
  }
}

// A console that runs `cut` at the first look the compile takes at the screen (its first line
// read), as if another program were writing the source text over meanwhile.
class CuttingConsole : public MemoryConsole {
 public:
  std::function<void()> cut;
  void Refresh() override {
    if (cut) std::exchange(cut, nullptr)();
    MemoryConsole::Refresh();
  }
};

TEST_F(CompilerTest, ASourceCutShortWhileCompiledIsRefusedAndKeepsTheOldFiles) {
  std::string source;
  for (int i = 0; i < 2000; ++i) source += "Tagline " + std::to_string(i) + "\r\n\r\n";
  ASSERT_GT(source.size(), 3u * 4096);
  // Cut at a page of the text not read yet (its bytes are gone from the mapping), and inside
  // the page the text ends in (they read as zeros, the text shorter).
  for (size_t keep : {size_t{100}, source.size() - 50}) {
    SCOPED_TRACE(keep);
    WriteOldCompiledFiles();
    scratch.WriteFile("Test1.txt", source);
    CuttingConsole cutting;
    cutting.cut = [&] {
      ASSERT_EQ(::truncate((scratch.path() / "Test1.txt").c_str(), static_cast<off_t>(keep)), 0);
    };
    program = std::make_unique<Program>(cutting, files, std::vector<std::string>{});
    NameDatabase();
    try {
      CompileDatabase(*program);
      ADD_FAILURE() << "the compile went through";
    } catch (const IoError& error) {
      EXPECT_EQ(error.code(), kIoReadPastEnd);
      EXPECT_EQ(error.file(), "Test1.txt");
      EXPECT_EQ(error.cause(), "the file changed or could not be read while it was compiled");
    }
    EXPECT_EQ(cutting.cut, nullptr) << "the compile never looked at the screen";
    ExpectOldCompiledFilesUnchanged();
  }
}

// A text read through the reader's buffer (a large one, or under a plan of read faults) that
// another program cuts short meanwhile ends at the new end of the file: what was read is not the
// whole text, and the compile is refused as the mapped one is. The cut comes at a read, between
// the open and the reading of the bytes cut off.
TEST_F(CompilerTest, ABufferedSourceCutShortWhileCompiledIsRefusedAndKeepsTheOldFiles) {
  std::string large;
  for (int i = 0; large.size() < 3 * TextReader::kPieceMax; ++i) {
    large += "Tagline " + std::to_string(i) + "\r\n\r\n";
  }
  const struct {
    const char* name;
    std::string source;
    int read;        // the read at which the file is cut (counted from 1)
    int64_t cut_to;  // its length from then on
  } cases[] = {
      {"cut to nothing before the first read", Lines({"A", "B", "", "C"}), 1, 0},
      {"cut inside the last tagline", Lines({"A", "B", "", "Cut here"}), 1, 12},
      {"cut inside the first piece, read already", large, 2, 1000},
      {"cut between two pieces", large, 2, static_cast<int64_t>(2 * TextReader::kPieceMax)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteOldCompiledFiles();
    scratch.WriteFile("Test1.txt", c.source);
    NewProgram();
    NameDatabase();
    files.SetFaultPlan({.kind = FaultKind::kRead, .countdown = c.read, .cut_to = c.cut_to});
    try {
      CompileDatabase(*program);
      ADD_FAILURE() << "the compile went through";
    } catch (const IoError& error) {
      EXPECT_EQ(error.code(), kIoReadPastEnd);
      EXPECT_EQ(error.file(), "Test1.txt");
      EXPECT_EQ(error.cause(), "the file changed or could not be read while it was compiled");
    }
    files.SetFaultPlan({});
    EXPECT_EQ(scratch.ReadFile("Test1.txt").size(), static_cast<size_t>(c.cut_to));
    ExpectOldCompiledFilesUnchanged();
  }
  // A cut that takes nothing away is no change.
  scratch.WriteFile("Test1.txt", Lines({"A", "B", "", "C"}));
  NewProgram();
  NameDatabase();
  files.SetFaultPlan({.kind = FaultKind::kRead, .countdown = 1, .cut_to = 11});
  EXPECT_EQ(Compile(), 0);
  files.SetFaultPlan({});
  EXPECT_EQ(Taglines(), (std::vector<Tagline>{{0, 2}, {2, 1}}));
}

// A code 26 ends the source text. What follows it is not compiled, and the compile says so once:
// on row 14, and (for a run that shows no screen) in a line told to the console, naming the line
// the mark stands on. A mark with nothing after it (a DOS editor's last byte) is no news.
TEST_F(CompilerTest, TextAfterTheEndMarkIsIgnoredAndSaidOnce) {
  std::string long_text;
  for (int i = 0; long_text.size() < 2 * TextReader::kPieceMax; ++i) {
    long_text += "Tagline " + std::to_string(i) + "\r\n\r\n";
  }
  const int64_t long_lines = std::count(long_text.begin(), long_text.end(), '\n');
  const struct {
    const char* name;
    std::string source;
    int64_t line;                    // where the mark is said to stand; 0: nothing said
    std::vector<std::string> lines;  // the lines compiled (checked for the short texts)
  } cases[] = {
      {"a stray mark inside a line",
       "one\r\n\r\ntwo has a \x1A stray byte\r\n\r\nthree\r\n",
       3,
       {"one", "two has a "}},
      {"a mark at the start of a line", "one\r\n\x1A\r\nlost\r\n", 2, {"one"}},
      {"a mark at the start of the text", "\x1Aone\r\n", 1, {}},
      {"lines ended by CR LF, CR and LF", "a\rb\nc\r\n\r\n\x1A\r\nd", 5, {"a", "b", "c"}},
      {"a mark as the last byte", "one\r\ntwo\r\n\x1A", 0, {"one", "two"}},
      {"no mark", "one\r\n", 0, {"one"}},
      {"a mark beyond the reader's first piece", long_text + "\x1Ahidden\r\n", long_lines + 1, {}},
  };
  const std::string host = (scratch.path() / "Test1.txt").string();
  for (const auto& c : cases) {
    // Read mapped, and through the reader's buffer (a plan of read faults that never comes due).
    for (const FaultPlan& plan : {FaultPlan{}, FaultPlan{FaultKind::kRead, INT_MAX}}) {
      SCOPED_TRACE(std::string(c.name) + (plan.countdown == 0 ? ", mapped" : ", buffered"));
      scratch.WriteFile("Test1.txt", c.source);
      console.Screen().ClearScreen();
      NewProgram();
      NameDatabase();
      const size_t told = console.Told().size();
      files.SetFaultPlan(plan);
      ASSERT_EQ(Compile(), 0);
      files.SetFaultPlan({});
      if (c.line == 0) {
        EXPECT_EQ(Row(14), "");
        EXPECT_EQ(console.Told().size(), told);
      } else {
        const std::string where = "the end mark (code 26) at line " + std::to_string(c.line);
        EXPECT_EQ(Row(14), "Text after " + where + " was ignored.");
        ASSERT_EQ(console.Told().size(), told + 1);
        EXPECT_EQ(console.Told().back(),
                  "quipster: " + host + ": text after " + where + " was ignored");
      }
      if (c.source.size() < 100) {
        EXPECT_EQ(StoredLines(), c.lines);
      }
      // The text itself is as it was: the compile only reads it.
      EXPECT_EQ(scratch.ReadFile("Test1.txt"), c.source);
    }
  }
}

TEST_F(CompilerTest, MissingSourceLeavesTheOldFiles) {
  WriteOldCompiledFiles();
  EXPECT_EQ(Compile(), kFatalExitCode);
  EXPECT_EQ(Row(12), "Source file not found");
  EXPECT_EQ(scratch.ReadFile("Test1.dta"), old_lines_);
  EXPECT_EQ(scratch.ReadFile("Test1.idx"), old_index_);
}

TEST_F(CompilerTest, StoppedWhilePuttingTheFilesInPlaceLeavesNoIndex) {
  // The old index goes before the new line file comes in, so a stop between the two renames
  // can never leave the old index describing the new line file; a missing index is compiled
  // again by the next freshness check.
  struct {
    int failing_rename;
    std::vector<std::string> lines;
  } cases[] = {{1, {"old"}}, {2, {"A", "B", "C"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing_rename);
    WriteOldCompiledFiles();
    scratch.WriteFile("Test1.txt", Lines({"A", "B", "", "C"}));
    NewProgram();
    NameDatabase();
    files.SetFaultPlan({FaultKind::kRename, c.failing_rename});
    EXPECT_EQ(Compile(), kIoWriteFailed);
    files.SetFaultPlan({});
    EXPECT_EQ(StoredLines(), c.lines);
    // No index, and nothing else beside the line file: the copy not in place is removed.
    EXPECT_EQ(DirectoryEntries(), (std::vector<std::string>{"Test1.dta", "Test1.txt"}));
    // The next run's pick finds no index and compiles again: the new pair.
    NewProgram();
    NameDatabase();
    PickTagline(*program);
    EXPECT_EQ(StoredLines(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(DirectoryEntries(),
              (std::vector<std::string>{"Test1.dta", "Test1.idx", "Test1.txt"}));
  }
}

TEST_F(CompilerTest, CompilesALargeSourceWhole) {
  // Large enough to cross the reader's and the writer's buffers many times over, and to have
  // room on the disk set aside ahead of the writes (past the line file's first 4 MB).
  constexpr int kCount = 100000;
  std::string source;
  for (int i = 0; i < kCount; ++i) source += "Tagline " + std::to_string(i) + "\r\n\r\n";
  scratch.WriteFile("Test1.txt", source);
  ASSERT_EQ(Compile(), 0);
  std::vector<Tagline> taglines = Taglines();
  ASSERT_EQ(taglines.size(), static_cast<size_t>(kCount));
  EXPECT_EQ(taglines.back(), (Tagline{kCount - 1, 1}));
  std::vector<std::string> lines = StoredLines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kCount));
  // Every record, those that straddle two blocks of the writer included.
  int wrong = 0;
  for (int i = 0; i < kCount; ++i) wrong += lines[i] != "Tagline " + std::to_string(i);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(lines.back(), "Tagline 99999");
  // The room set aside past the last record is given back: the line file holds no more of the
  // disk than its size, give or take the file system's own blocks.
  struct stat st;
  ASSERT_EQ(::stat((scratch.path() / "Test1.dta").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, int64_t{kCount} * kLineRecordSize);
  EXPECT_LT(int64_t{st.st_blocks} * 512, st.st_size + 64 * 1024);
  // The last progress shown is for the final empty line, read before its tagline was closed.
  EXPECT_EQ(Row(12), std::string(24, ' ') + "Working Record: 99998");
  EXPECT_EQ(Row(13), std::string(24, ' ') + "Reading Line # 2");
}

// A text is read mapped (up to 16 MB) or through the reader's buffer (larger ones, and under a
// plan of read faults): the same files and the same last screen either way, across the
// reader's pieces and both sizes of the writers' blocks.
TEST_F(CompilerTest, AMappedTextAndABufferedOneCompileAlike) {
  const char* const ends[] = {"\r\n", "\n", "\r"};
  std::string source;
  for (int i = 0; source.size() < 900000; ++i) {
    source += std::string(static_cast<size_t>(i % 81), static_cast<char>('a' + i % 26));
    source += ends[i % 3];
    if (i % 4 == 3) source += ends[(i / 4) % 3];  // an empty line ends the tagline
    if (i % 997 == 0) source += std::string(1, '\0') + ends[0];
  }
  struct Result {
    std::string lines, index, screen;
    int reads;  // read calls made
  };
  auto compile = [&](const FaultPlan& plan) {
    scratch.WriteFile("Test1.txt", source);
    console.Screen().ClearScreen();
    NewProgram();
    NameDatabase();
    files.SetFaultPlan(plan);
    EXPECT_EQ(Compile(), 0);
    const int reads = files.OperationCount(FaultKind::kRead);
    files.SetFaultPlan({});
    return Result{scratch.ReadFile("Test1.dta"), scratch.ReadFile("Test1.idx"), screen().ToString(),
                  reads};
  };
  const Result mapped = compile({});
  // A plan of read faults that never comes due: the text goes through the buffer.
  const Result buffered = compile({FaultKind::kRead, INT_MAX});
  EXPECT_EQ(mapped.reads, 0);
  EXPECT_GT(buffered.reads, 5) << "the text went through the buffer, a piece at a time";
  EXPECT_GT(mapped.lines.size(), 2u * 256 * 1024);
  EXPECT_TRUE(mapped.lines == buffered.lines) << "line files differ";
  EXPECT_TRUE(mapped.index == buffered.index) << "indexes differ";
  EXPECT_EQ(mapped.screen, buffered.screen);
}

TEST_F(CompilerTest, RefusesATaglineLongerThanALineCountHolds) {
  // 32,767 lines is the most LineCount can hold; one more line in the same tagline would wrap it.
  std::string longest;
  for (int i = 0; i < 32767; ++i) longest += "x\r\n";
  scratch.WriteFile("Test1.txt", longest);
  ASSERT_EQ(Compile(), 0);
  EXPECT_EQ(Taglines(), (std::vector<Tagline>{{0, 32767}}));

  WriteOldCompiledFiles();
  scratch.WriteFile("Test1.txt", longest + "one too many\r\n");
  NewProgram();
  NameDatabase();
  EXPECT_EQ(Compile(), kFatalExitCode);
  EXPECT_NE(screen().ToString().find("Error in Source (Text) File - Tagline too long."),
            std::string::npos);
  ExpectOldCompiledFilesUnchanged();
}

TEST_F(CompilerTest, CompilesTheShippedSample) {
  std::ifstream in(std::string(QUIPSTER_SOURCE_DIR) + "/samples/Test1.txt", std::ios::binary);
  std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(sample.empty());
  scratch.WriteFile("Test1.txt", sample);
  ASSERT_EQ(Compile(), 0) << screen().ToString();
  std::vector<Tagline> taglines = Taglines();
  ASSERT_GE(taglines.size(), 30u);
  for (const Tagline& t : taglines) EXPECT_GT(t.line_count, 0) << "no empty tagline in the sample";
  std::vector<std::string> lines = StoredLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), " "), lines.end())
      << "the sample shows a blank line inside a tagline";
}

}  // namespace
}  // namespace quipster
