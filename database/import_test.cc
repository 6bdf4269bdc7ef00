#include "database/import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>

#include "database/compiler.h"
#include "database/database_names.h"
#include "database/fortune_export.h"
#include "database/freshness.h"
#include "database/record_file.h"
#include "database/text_file.h"
#include "menu/menu_screens.h"
#include "platform/commit_record.h"
#include "program/fatal_error.h"
#include "tests/support/commit_leftovers.h"
#include "tests/support/database_bytes.h"
#include "tests/support/test_databases.h"
#include "tests/support/test_program.h"
#include "tests/support/unprivileged.h"

namespace quipster::testing {
namespace {

namespace fs = std::filesystem;
using Taglines = std::vector<std::vector<std::string>>;

const std::string k80(80, 'w');

// ---- Reading the file: the format, the entries and the conversions ----

struct ReadCase {
  const char* name;
  std::string text;
  std::optional<ImportFormat> format;  // nothing: found from the file
  ImportFormat found;
  Taglines taglines;
  ImportCounts counts;  // added and duplicates stay 0: the reading alone does not count them
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

ImportCounts Counts(ImportFormat format, int64_t too_long, int64_t empty, int64_t wrapped,
                    int64_t tabs, int64_t blanks, int64_t blank_lines) {
  ImportCounts c;
  c.format = format;
  c.too_long = too_long;
  c.empty = empty;
  c.wrapped = wrapped;
  c.tabs_expanded = tabs;
  c.blanks_dropped = blanks;
  c.blank_lines = blank_lines;
  return c;
}

ImportCounts WithEndMarks(ImportCounts counts, int64_t marks) {
  counts.end_marks = marks;
  return counts;
}

constexpr auto kFortune = ImportFormat::kFortune;
constexpr auto kLines = ImportFormat::kLines;
constexpr auto kQuipster = ImportFormat::kQuipster;

std::string Repeated(const std::string& line, int n, const std::string& end = "\n") {
  std::string text;
  for (int i = 0; i < n; ++i) text += line + std::to_string(i) + end;
  return text;
}
std::vector<std::string> RepeatedLines(const std::string& line, int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) lines.push_back(line + std::to_string(i));
  return lines;
}

class ReadImportFileTest : public ProgramTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadImportFileTest, GivesTheEntriesConvertedAndCounted) {
  const ReadCase& c = GetParam();
  scratch.WriteFile("in", c.text);
  std::unique_ptr<File> file = files.Open("in", OpenMode::kRead);
  ASSERT_TRUE(file);
  ImportCounts counts;
  Taglines got;
  ReadImportFile(std::move(file), c.format, counts,
                 [&](std::span<const std::string> t) { got.emplace_back(t.begin(), t.end()); });
  EXPECT_EQ(counts.format, c.found);
  EXPECT_EQ(got, c.taglines);
  ImportCounts want = c.counts;
  want.format = c.found;
  EXPECT_EQ(counts, want) << ImportReportLine(counts);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadImportFileTest,
    ::testing::Values(
        // The format found from the file.
        ReadCase{"FortuneByAPercentLine",
                 "one\n%\ntwo\nlines\n%\n",
                 {},
                 kFortune,
                 {{"one"}, {"two", "lines"}},
                 Counts(kFortune, 0, 0, 0, 0, 0, 0)},
        ReadCase{"QuipsterByAnEmptyLine",
                 "a\nb\n\nc\n",
                 {},
                 kQuipster,
                 {{"a", "b"}, {"c"}},
                 Counts(kQuipster, 0, 0, 0, 0, 0, 0)},
        ReadCase{"LinesOtherwise",
                 "first\nsecond\n",
                 {},
                 kLines,
                 {{"first"}, {"second"}},
                 Counts(kLines, 0, 0, 0, 0, 0, 0)},
        // "% " is not a line of just "%", and a line of blanks is not empty.
        ReadCase{"APercentWithABlankIsText",
                 "50 %\n% \n   \nx\n",
                 {},
                 kLines,
                 {{"50 %"}, {"%"}, {"x"}},
                 Counts(kLines, 0, 1, 0, 0, 2, 0)},
        ReadCase{"AnEmptyLineBeforeAPercentStillMakesAFortuneFile",
                 "a\n\nb\n%\nc\n",
                 {},
                 kFortune,
                 {{"a", "", "b"}, {"c"}},
                 Counts(kFortune, 0, 0, 0, 0, 0, 1)},
        ReadCase{"AnEmptyFileHasNoEntries", "", {}, kLines, {}, Counts(kLines, 0, 0, 0, 0, 0, 0)},
        // Line ends: CR LF, CR alone, LF alone, mixed, none at the end.
        ReadCase{"CrLf",
                 "one\r\n%\r\ntwo\r\n\r\nthree\r\n%\r\n",
                 {},
                 kFortune,
                 {{"one"}, {"two", "", "three"}},
                 Counts(kFortune, 0, 0, 0, 0, 0, 1)},
        ReadCase{"CrAlone",
                 "one\r%\rtwo\r%\r",
                 {},
                 kFortune,
                 {{"one"}, {"two"}},
                 Counts(kFortune, 0, 0, 0, 0, 0, 0)},
        ReadCase{"Mixed",
                 "one\r\n%\rtwo\n%\n\rthree",
                 {},
                 kFortune,
                 {{"one"}, {"two"}, {"", "three"}},
                 Counts(kFortune, 0, 0, 0, 0, 0, 1)},
        ReadCase{"NoEndOnTheLastLine",
                 "a\n%\nb",
                 {},
                 kFortune,
                 {{"a"}, {"b"}},
                 Counts(kFortune, 0, 0, 0, 0, 0, 0)},
        // A code 26 does not end the text: it is left out, and the text read on.
        ReadCase{"ACode26IsLeftOut",
                 "a\n%\nb\x1a"
                 "c\n%\nd\n",
                 {},
                 kFortune,
                 {{"a"}, {"bc"}, {"d"}},
                 WithEndMarks(Counts(kFortune, 0, 0, 0, 0, 0, 0), 1)},
        // Fortune entries: empty lines inside are blank lines, wherever they are; entries with
        // nothing in them are skipped, the text before the first "%" and after the last only
        // when it has lines.
        ReadCase{"BlankLinesInsideAnEntryAreKept",
                 "\nfirst\n\n\nlast\n\n%\n",
                 {},
                 kFortune,
                 {{"", "first", "", "", "last", ""}},
                 Counts(kFortune, 0, 0, 0, 0, 0, 4)},
        ReadCase{"EmptyEntriesAreSkipped",
                 "%\na\n%\n%\n\n  \n%\nb\n%\n\n",
                 {},
                 kFortune,
                 {{"a"}, {"b"}},
                 Counts(kFortune, 0, 3, 0, 0, 1, 0)},
        // Conversions.
        ReadCase{"TabsToTheNextMultipleOf8",
                 "a\tb\nabcdefgh\tx\n\t\t-- Ann\n%\n",
                 {},
                 kFortune,
                 {{"a       b", "abcdefgh        x", "                -- Ann"}},
                 Counts(kFortune, 0, 0, 0, 3, 0, 0)},
        ReadCase{"TrailingBlanksDropped",
                 "abc   \n  indented  \nplain\n",
                 {},
                 kLines,
                 {{"abc"}, {"  indented"}, {"plain"}},
                 Counts(kLines, 0, 0, 0, 0, 2, 0)},
        ReadCase{"EightyCharactersStayOneLine",
                 k80 + "\n",
                 {},
                 kLines,
                 {{k80}},
                 Counts(kLines, 0, 0, 0, 0, 0, 0)},
        ReadCase{
            "WrappedAtTheLastBlank",
            std::string(70, 'a') + " " + std::string(5, 'b') + " " + std::string(20, 'c') + "\n",
            {},
            kLines,
            {{std::string(70, 'a') + " " + std::string(5, 'b'), std::string(20, 'c')}},
            Counts(kLines, 0, 0, 1, 0, 0, 0)},
        // A blank right after the 80th character leaves the 80 on the first line.
        ReadCase{"ABlankAfterThe80th",
                 "x " + std::string(77, 'a') + " tail\n",
                 {},
                 kLines,
                 {{"x " + std::string(77, 'a'), "tail"}},
                 Counts(kLines, 0, 0, 1, 0, 0, 0)},
        ReadCase{"AWordOver80IsCutAt80",
                 std::string(200, 'z') + "\n",
                 {},
                 kLines,
                 {{std::string(80, 'z'), std::string(80, 'z'), std::string(40, 'z')}},
                 Counts(kLines, 0, 0, 1, 0, 0, 0)},
        // Indentation alone is no place to wrap.
        ReadCase{"IndentationIsNoPlaceToWrap",
                 "    " + std::string(90, 'q') + "\n",
                 {},
                 kLines,
                 {{"    " + std::string(76, 'q'), std::string(14, 'q')}},
                 Counts(kLines, 0, 0, 1, 0, 0, 0)},
        // The cut moves back before a UTF-8 character it would split; a Latin-1 byte is cut
        // after as any other.
        ReadCase{"NeverInsideAUtf8Character",
                 std::string(79, 'a') + "\xc3\xa9" + "bbb\n",
                 {},
                 kLines,
                 {{std::string(79, 'a'),
                   "\xc3\xa9"
                   "bbb"}},
                 Counts(kLines, 0, 0, 1, 0, 0, 0)},
        ReadCase{"Latin1BytesAreCutAsAnyOther",
                 std::string(79, 'a') + "\xe9" + "bbb\n",
                 {},
                 kLines,
                 {{std::string(79, 'a') + "\xe9", "bbb"}},
                 Counts(kLines, 0, 0, 1, 0, 0, 0)},
        ReadCase{"Utf8IsKeptAsItIs",
                 "caf\xc3\xa9 \xe2\x80\x94 na\xc3\xafve\n",
                 {},
                 kLines,
                 {{"caf\xc3\xa9 \xe2\x80\x94 na\xc3\xafve"}},
                 Counts(kLines, 0, 0, 0, 0, 0, 0)},
        // The editor takes 100 lines.
        ReadCase{"HundredLinesAreTaken",
                 Repeated("l", 100) + "%\n",
                 {},
                 kFortune,
                 {RepeatedLines("l", 100)},
                 Counts(kFortune, 0, 0, 0, 0, 0, 0)},
        ReadCase{"MoreThan100LinesAreSkipped",
                 Repeated("l", 101) + "%\nnext\n%\n",
                 {},
                 kFortune,
                 {{"next"}},
                 Counts(kFortune, 1, 0, 0, 0, 0, 0)},
        // Past a million characters the rest of the line is read past, not kept.
        ReadCase{"ALineOfOverAMillionCharacters",
                 "a\r\n" + std::string((1 << 20) + 100, 'y') + "\r\nnext\r\n",
                 {},
                 kLines,
                 {{"a"}, {"next"}},
                 Counts(kLines, 1, 0, 1, 0, 0, 0)},
        // A line read in several pieces is one line: its blanks at the end are dropped, and
        // the end of a text inside it is the end of the line (no empty line after it).
        ReadCase{"ALongLineOfBlanksIsOneLine",
                 "a\n" + std::string("tail") + std::string(300000, ' ') + "\nnext\n",
                 {},
                 kLines,
                 {{"a"}, {"tail"}, {"next"}},
                 Counts(kLines, 0, 0, 0, 0, 1, 0)},
        ReadCase{"ALongLastLineWithoutItsLineEnd",
                 "a\n" + std::string(1 << 18, 'z') + std::string(1 << 18, ' '),
                 {},
                 kLines,
                 {{"a"}},
                 Counts(kLines, 1, 0, 1, 0, 1, 0)},
        ReadCase{"WrappingPast100LinesIsSkipped",
                 std::string(8100, 'y') + "\nnext\n",
                 {},
                 kLines,
                 {{"next"}},
                 Counts(kLines, 1, 0, 1, 0, 0, 0)},
        // One a line: empty lines are no entries; "... " in front is kept.
        ReadCase{"OneALine",
                 "... One.\n\n... Two.\n",
                 {},
                 kQuipster,
                 {{"... One."}, {"... Two."}},
                 Counts(kQuipster, 0, 0, 0, 0, 0, 0)},
        ReadCase{"OneALineAsAsked",
                 "... One.\n\n... Two.\n",
                 kLines,
                 kLines,
                 {{"... One."}, {"... Two."}},
                 Counts(kLines, 0, 0, 0, 0, 0, 0)},
        // Paragraphs as the compiler reads them: each empty line ends a tagline, even one of no
        // lines; the code-0 mark is a blank line; a line of blanks is one too.
        ReadCase{"Paragraphs",
                 std::string("\n\na\n\0\nb\n\n\nc\n   \nd\n\n\0", 20),
                 {},
                 kQuipster,
                 {{"a", "", "b"}, {"c", "", "d"}},
                 Counts(kQuipster, 0, 4, 0, 0, 1, 0)},
        ReadCase{"AFortuneFileReadAsLines",
                 "a\n%\nb\n",
                 kLines,
                 kLines,
                 {{"a"}, {"%"}, {"b"}},
                 Counts(kLines, 0, 0, 0, 0, 0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

// A code 26 is a DOS end mark, most often of one of several files put together: the import reads
// on past it, leaves every mark out (as if it were not in the file) and counts them.
INSTANTIATE_TEST_SUITE_P(
    EndMarks, ReadImportFileTest,
    ::testing::Values(
        ReadCase{"TwoFortuneFilesPutTogether",
                 "a one\r\n%\r\na two\r\n%\r\n\x1A"
                 "b one\n%\nb two\n%\n",
                 {},
                 kFortune,
                 {{"a one"}, {"a two"}, {"b one"}, {"b two"}},
                 WithEndMarks(Counts(kFortune, 0, 0, 0, 0, 0, 0), 1)},
        // An old editor fills the file's last block with marks.
        ReadCase{"ABlockFilledWithMarks",
                 "one\n%\ntwo\n" + std::string(300, '\x1A'),
                 {},
                 kFortune,
                 {{"one"}, {"two"}},
                 WithEndMarks(Counts(kFortune, 0, 0, 0, 0, 0, 0), 300)},
        // More marks than the reader takes at once: it reads on to the text behind them.
        ReadCase{"MarksFillingMoreThanAPiece",
                 "one\n\n" + std::string(TextReader::kPieceMax + 10, '\x1A') + "two\n\nthree\n",
                 {},
                 kQuipster,
                 {{"one"}, {"two"}, {"three"}},
                 WithEndMarks(Counts(kQuipster, 0, 0, 0, 0, 0, 0),
                              static_cast<int64_t>(TextReader::kPieceMax + 10))},
        ReadCase{"AStrayMarkInsideALine",
                 "one\ntwo has a \x1Astray byte\nthree\n",
                 kLines,
                 kLines,
                 {{"one"}, {"two has a stray byte"}, {"three"}},
                 WithEndMarks(Counts(kLines, 0, 0, 0, 0, 0, 0), 1)},
        // The format is found in the whole file, marks left out: a "%" behind one counts.
        ReadCase{"TheFormatFoundPastAMark",
                 "one\n\x1A%\x1A\ntwo\n",
                 {},
                 kFortune,
                 {{"one"}, {"two"}},
                 WithEndMarks(Counts(kFortune, 0, 0, 0, 0, 0, 0), 2)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The import into a database ----

struct Tag {
  std::vector<std::string> lines;
  int32_t uses = 0;
  CalendarDate date{1994, 3, 7, 1};
};

class ImportTest : public ProgramTest {
 protected:
  ImportTest() { UseDatabase("Test1"); }

  void UseDatabase(const std::string& base) {
    NewProgram();
    program->run.DatabaseName = base;
    SplitDatabaseName(*program);
    NameDatabaseFiles(*program);
  }

  // Compiled files written record by record, a source text of the same taglines older than them.
  void MakeDatabase(const std::string& base, const std::vector<Tag>& tags, bool text = true) {
    std::vector<IndexRecord> records;
    std::vector<std::string> lines, source;
    for (const Tag& tag : tags) {
      IndexRecord record;
      record.FirstLine = static_cast<int32_t>(lines.size());
      record.LineCount = static_cast<int16_t>(tag.lines.size());
      record.UseCount = tag.uses;
      record.DateAdded = tag.date;
      records.push_back(record);
      for (const std::string& line : tag.lines) {
        lines.push_back(line);
        source.push_back(line == " " ? std::string(1, '\0') : line);
      }
      source.push_back("");
    }
    WriteIndexFile(files, base + ".idx", records);
    WriteLineFile(files, base + ".dta", lines);
    if (text) {
      scratch.WriteFile(base + ".txt", Lines(source));
      SetAge(base + ".txt", -20);
    }
    SetAge(base + ".idx", -10);
    SetAge(base + ".dta", -10);
  }
  void SetAge(const std::string& name, int seconds) {
    fs::last_write_time(scratch.path() / name,
                        fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
  }

  ImportCounts Import(const std::string& text, std::optional<ImportFormat> format = {}) {
    scratch.WriteFile("import.in", text);
    return ImportTaglines(*program, "import.in", format);
  }

  struct Stored {
    std::vector<std::string> lines;
    int32_t uses;
    CalendarDate date;
  };
  std::vector<Stored> Database(const std::string& base) {
    std::vector<Stored> taglines;
    RecordFile index(files.Open(base + ".idx", OpenMode::kRead), kIndexRecordSize);
    RecordFile lines(files.Open(base + ".dta", OpenMode::kRead), kLineRecordSize);
    while (!index.AtEnd()) {
      IndexRecord record = index.ReadIndex();
      Stored s{{}, record.UseCount, record.DateAdded};
      if (record.LineCount > 0) lines.Seek(record.FirstLine);
      for (int i = 0; i < record.LineCount; ++i) s.lines.emplace_back(lines.ReadLine().Text());
      taglines.push_back(s);
    }
    return taglines;
  }
  Taglines LinesOf(const std::string& base) {
    Taglines all;
    for (const Stored& s : Database(base)) all.push_back(s.lines);
    return all;
  }

  // Every file of the directory with its bytes, unfinished copies included.
  std::map<std::string, std::string> Contents() {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      if (entry.is_regular_file()) {
        contents[entry.path().filename().string()] =
            scratch.ReadFile(entry.path().filename().string());
      }
    }
    return contents;
  }

  // The source text and the compiled files agree: compiling the text (as another database)
  // gives the same lines and the same layout; and the compiled files are fresh.
  void ExpectAgreement(const std::string& base) {
    SCOPED_TRACE("agreement of " + base);
    UseDatabase(base);
    EXPECT_FALSE(SourceIsNewer(*program)) << "the next run would compile";
    scratch.WriteFile("Check.txt", scratch.ReadFile(base + ".txt"));
    UseDatabase("Check");
    CompileDatabase(*program);
    EXPECT_EQ(scratch.ReadFile("Check.dta"), scratch.ReadFile(base + ".dta"));
    std::vector<IndexRecord> compiled, imported;
    EXPECT_TRUE(ConsistentDatabase(scratch.ReadFile("Check.idx"), scratch.ReadFile("Check.dta"),
                                   &compiled));
    EXPECT_TRUE(ConsistentDatabase(scratch.ReadFile(base + ".idx"), scratch.ReadFile(base + ".dta"),
                                   &imported));
    ASSERT_EQ(compiled.size(), imported.size());
    for (size_t i = 0; i < compiled.size(); ++i) {
      EXPECT_EQ(compiled[i].FirstLine, imported[i].FirstLine) << i;
      EXPECT_EQ(compiled[i].LineCount, imported[i].LineCount) << i;
    }
    for (const char* ext : {".txt", ".dta", ".idx"})
      fs::remove(scratch.path() / ("Check" + std::string(ext)));
    UseDatabase(base);
  }
};

TEST_F(ImportTest, AddsAtTheEndKeepingEveryUseCountAndDate) {
  MakeDatabase("Test1", {{{"Old one."}, 4, {1993, 1, 2, 6}},
                         {{"Old", " ", "two."}, 0, {1993, 2, 3, 3}},
                         {{"Old three."}, 9, {1996, 5, 6, 1}}});
  const std::string old_index = scratch.ReadFile("Test1.idx");
  const std::string old_lines = scratch.ReadFile("Test1.dta");
  console.SetToday({2026, 12, 25, 5});
  // The second equals a tagline there (its blank line as an empty line), the fourth one taken
  // just before it.
  ImportCounts counts = Import("New one.\n%\nOld\n\ntwo.\n%\nNew\ntwo.\n%\nNew one.\n%\n");
  EXPECT_EQ(counts.added, 2);
  EXPECT_EQ(counts.duplicates, 2);
  const std::vector<Stored> db = Database("Test1");
  ASSERT_EQ(db.size(), 5u);
  // The old records and lines byte for byte, the new ones after them.
  EXPECT_EQ(scratch.ReadFile("Test1.idx").substr(0, old_index.size()), old_index);
  EXPECT_EQ(scratch.ReadFile("Test1.dta").substr(0, old_lines.size()), old_lines);
  EXPECT_EQ(db[3].lines, std::vector<std::string>{"New one."});
  EXPECT_EQ(db[4].lines, (std::vector<std::string>{"New", "two."}));
  for (int i : {3, 4}) {
    EXPECT_EQ(db[i].uses, 0);
    EXPECT_EQ(db[i].date.year, 2026);
    EXPECT_EQ(db[i].date.month, 12);
    EXPECT_EQ(db[i].date.day, 25);
    EXPECT_EQ(db[i].date.day_of_week, 5);
  }
  EXPECT_EQ(scratch.ReadFile("Test1.txt"),
            Lines({"Old one.", "", "Old", " ", "two.", "", "Old three.", "", "New one.", "", "New",
                   "two.", ""}));
  ExpectAgreement("Test1");
}

// Blank lines are compared as blank lines however they are stored; other lines exactly.
TEST_F(ImportTest, DuplicatesAreWholeTaglinesOfEqualLines) {
  struct Case {
    std::vector<std::string> stored;
    std::string imported;
    bool duplicate;
  };
  const Case cases[] = {
      {{"Same."}, "Same.\n", true},
      {{"Same."}, "Same.  \n", true},  // the trailing blanks are dropped first
      {{"Same."}, "same.\n", false},
      {{"Two", "lines"}, "Two\n", false},
      {{"Two"}, "Two\nlines\n", false},
      {{"A", " ", "B"}, "A\n\nB\n", true},
      {{"A", "", "B"}, "A\n\nB\n", true},  // the editor's empty line
      {{"A", "  ", "B"}, "A\n\nB\n", false},
      {{"Tab   x"}, "Tab\tx\n", false},
      {{"Tab     x"}, "Tab\tx\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.imported);
    for (const auto& entry : fs::directory_iterator(scratch.path())) fs::remove(entry.path());
    MakeDatabase("Test1", {{c.stored, 3}});
    UseDatabase("Test1");
    ImportCounts counts = Import(c.imported + "%\n", kFortune);
    EXPECT_EQ(counts.duplicates, c.duplicate ? 1 : 0);
    EXPECT_EQ(counts.added, c.duplicate ? 0 : 1);
    EXPECT_EQ(Database("Test1").size(), c.duplicate ? 1u : 2u);
    EXPECT_EQ(Database("Test1")[0].uses, 3);
  }
}

// However the database stands before, afterwards its text and compiled files agree and the
// compiled files are fresh.
TEST_F(ImportTest, TheSourceTextAndTheCompiledFilesAgreeAfterwards) {
  struct Case {
    const char* name;
    std::function<void()> make;
    Taglines before;  // the taglines the import finds
  };
  const Case cases[] = {
      {"NoFilesYet", [] {}, {}},
      {"CompiledAndOlderText",
       [this] {
         MakeDatabase("Test1", {{{"Kept"}, 2}, {{"Also", "kept"}, 1}});
       },
       {{"Kept"}, {"Also", "kept"}}},
      // Edited since: compiled first, as every reader does.
      {"TextNewerThanTheCompiledFiles",
       [this] {
         MakeDatabase("Test1", {{{"Gone"}, 2}});
         scratch.WriteFile("Test1.txt", Lines({"Edited", "", "Again", ""}));
       },
       {{"Edited"}, {"Again"}}},
      {"TextOnly",
       [this] {
         scratch.WriteFile("Test1.txt", Lines({"Text", "only", ""}));
       },
       {{"Text", "only"}}},
      {"CompiledOnly",
       [this] {
         MakeDatabase("Test1", {{{"No text"}, 5}}, false);
       },
       {{"No text"}}},
      // The compiled files changed after the text was written (the editor's window, say):
      // they are the database, and the text is written from them.
      {"CompiledFilesNewerThanAnotherText",
       [this] {
         MakeDatabase("Test1", {{{"Compiled"}, 5}});
         scratch.WriteFile("Test1.txt", Lines({"Other", ""}));
         SetAge("Test1.txt", -20);
       },
       {{"Compiled"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(scratch.path())) fs::remove(entry.path());
    c.make();
    UseDatabase("Test1");
    ImportCounts counts = Import("Brand\nnew\n%\nSecond\n%\n");
    EXPECT_EQ(counts.added, 2);
    Taglines want = c.before;
    want.push_back({"Brand", "new"});
    want.push_back({"Second"});
    EXPECT_EQ(LinesOf("Test1"), want);
    ExpectAgreement("Test1");
    // Nothing is left beside the files.
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      EXPECT_FALSE(entry.path().filename().string().ends_with("~")) << entry.path();
    }
  }
}

// The source text keeps its line ends, whatever the file's; a new one takes the file's: LF for
// LF, CR LF for CR LF or CR, and for a file without a line end.
TEST_F(ImportTest, TheSourceTextKeepsItsLineEnds) {
  struct Case {
    const char* name;
    std::string text;  // the database's source text before, or none
    std::string file;
    std::string after;
    bool compiled_only = false;  // the database has compiled files and no source text
  };
  const Case cases[] = {
      {"Lf", "Old\n\n", "New\r\n%\r\n", "Old\n\nNew\n\n"},
      {"CrLf", "Old\r\n\r\n", "New\n%\n", "Old\r\n\r\nNew\r\n\r\n"},
      {"NewFromLf", "", "New\n%\nTwo\n", "New\n\nTwo\n\n"},
      {"NewFromCrLf", "", "New\r\n%\r\n", "New\r\n\r\n"},
      {"NewFromCr", "", "New\r%\rTwo\r", "New\r\n\r\nTwo\r\n\r\n"},
      {"NewFromLinesOfLf", "", "One\nTwo\n", "One\n\nTwo\n\n"},
      {"NewFromNoLineEnd", "", "Alone", "Alone\r\n\r\n"},
      {"CompiledOnlyFromLf", "", "New\n", "Old\n\nNew\n\n", true},
      {"CompiledOnlyFromCrLf", "", "New\r\n", "Old\r\n\r\nNew\r\n\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(scratch.path())) fs::remove(entry.path());
    if (!c.text.empty()) scratch.WriteFile("Test1.txt", c.text);
    if (c.compiled_only) MakeDatabase("Test1", {{{"Old"}}}, false);
    UseDatabase("Test1");
    Import(c.file);
    EXPECT_EQ(scratch.ReadFile("Test1.txt"), c.after);
    ExpectAgreement("Test1");
  }
}

TEST_F(ImportTest, ANewDatabaseInAnotherDirectory) {
  fs::create_directories(scratch.path() / "tags");
  UseDatabase("tags\\cookies");
  ImportCounts counts = Import("One\nTwo\n");
  EXPECT_EQ(counts.added, 2);
  EXPECT_EQ(scratch.ReadFile("tags/cookies.txt"), LfLines({"One", "", "Two", ""}));
  EXPECT_EQ(LinesOf("tags\\cookies"), (Taglines{{"One"}, {"Two"}}));
}

// Bad input changes nothing: every file of the directory stays as it was.
TEST_F(ImportTest, BadInputChangesNothing) {
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* file;
    int code;            // the exit code: an I/O error's number, or 9
    const char* report;  // in the error's report, or on the screen
    FaultPlan plan{};
  };
  const Case cases[] = {
      {"MissingFile", [] {}, "missing.txt", kIoFileNotFound, "missing.txt: no such file"},
      {"MissingDirectory", [] {}, "nowhere\\x.txt", kIoPathNotFound, "no such directory"},
      {"ADirectory", [this] { fs::create_directories(scratch.path() / "dir"); }, "dir",
       kIoAccessDenied, "dir: a directory, not a regular file"},
      // A FIFO without a writer would hold a blocking open up for ever.
      {"AFifo", [this] { mkfifo((scratch.path() / "fifo").c_str(), 0600); }, "fifo",
       kIoAccessDenied, "fifo: a FIFO, not a regular file"},
      {"TheZeroDevice", [] {}, "\\dev\\zero", kIoAccessDenied,
       "zero: a character device, not a regular file"},
      {"Unreadable", [this] { scratch.WriteFile("locked", "a\n"); }, "locked", kIoAccessDenied,
       "locked: no permission to read it", FaultPlan{FaultKind::kOpen, 1, false, EACCES}},
      {"EmptyFile", [this] { scratch.WriteFile("empty", ""); }, "empty", 9,
       "No taglines to import"},
      {"OnlyDelimiters", [this] { scratch.WriteFile("pct", "%\n%\n%\n"); }, "pct", 9,
       "No taglines to import"},
      {"OnlyBlankLines", [this] { scratch.WriteFile("blank", "\n  \n\t\n\n"); }, "blank", 9,
       "No taglines to import"},
      {"ADamagedLineFile",
       [this] { scratch.WriteFile("Test1.dta", LineBytes("ok") + LineBytes("bad", 81)); }, "good",
       kIoReadPastEnd, "line record 1 is 81 characters long"},
      {"LinesPastTheEnd",
       [this] { scratch.WriteFile("Test1.idx", IndexBytes(0, 1) + IndexBytes(1, 4)); }, "good",
       kIoReadPastEnd, "tagline 2 names lines 1 to 4 but the line file holds 2 lines"},
      {"ADamagedIndex", [this] { scratch.WriteFile("Test1.idx", IndexBytes(0, 1) + "xyz"); },
       "good", kIoReadPastEnd, "is not a whole number of 18-byte records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(scratch.path())) fs::remove_all(entry.path());
    MakeDatabase("Test1", {{{"Kept"}, 2}, {{"Also kept"}, 1}});
    scratch.WriteFile("good", "Fine\n");
    c.make();
    const auto before = Contents();
    UseDatabase("Test1");
    ClearRows(screen(), 1, 25);
    files.SetFaultPlan(c.plan);
    int code = 0;
    std::string report;
    try {
      ImportTaglines(*program, c.file, std::nullopt);
    } catch (const IoError& error) {
      code = error.code();
      report = error.Report();
    } catch (const ProgramEnd& end) {
      code = end.exit_code;
      report = screen().ToString();
    }
    files.SetFaultPlan({});
    EXPECT_EQ(code, c.code);
    EXPECT_NE(report.find(c.report), std::string::npos) << report;
    EXPECT_EQ(Contents(), before);
  }
}

// A database file the user may not write is not replaced, though the directory would let a
// rename through: the import is refused before anything changes.
// A file another program cuts short while it is read (the cut comes at a read, between the open
// and the reading of the bytes cut off) is not taken for the whole file: I/O error 100, nothing
// imported. The file is read twice, once to find its format and once for its entries.
TEST_F(ImportTest, AFileCutShortWhileReadChangesNothing) {
  std::string text;
  for (int i = 0; text.size() < 3 * TextReader::kPieceMax; ++i) {
    text += "Entry " + std::to_string(i) + "\n%\n";
  }
  const struct {
    const char* name;
    int read;  // the read at which the file is cut (counted from 1)
    int64_t cut_to;
  } cases[] = {
      {"cut to nothing before the first read", 1, 0},
      {"cut mid-line before the first read", 1, 100},
      // The format is found in the first piece read; the entries are read from the start again.
      {"cut after the format was found", 2, 2000},
      {"cut while the entries are read", 3, static_cast<int64_t>(TextReader::kPieceMax + 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(scratch.path())) fs::remove_all(entry.path());
    MakeDatabase("Test1", {{{"Kept"}, 2}, {{"Also kept"}, 1}});
    scratch.WriteFile("import.in", text);
    UseDatabase("Test1");
    auto before = Contents();
    before.erase("import.in");
    files.SetFaultPlan({.kind = FaultKind::kRead, .countdown = c.read, .cut_to = c.cut_to});
    try {
      ImportTaglines(*program, "import.in", std::nullopt);
      ADD_FAILURE() << "imported";
    } catch (const IoError& error) {
      EXPECT_EQ(error.code(), kIoReadPastEnd);
      EXPECT_EQ(error.file(), "import.in");
      EXPECT_EQ(error.cause(), "the file changed or could not be read while it was imported");
    } catch (const ProgramEnd& end) {
      ADD_FAILURE() << "ended with " << end.exit_code << ": " << screen().ToString();
    }
    files.SetFaultPlan({});
    EXPECT_EQ(scratch.ReadFile("import.in").size(), static_cast<size_t>(c.cut_to));
    auto after = Contents();
    after.erase("import.in");
    EXPECT_EQ(after, before);
  }
}

// The database's own source text may hold text after an end mark, which no compile took in: the
// text written anew keeps it, byte for byte.
TEST_F(ImportTest, TheSourceTextKeepsWhatFollowsItsEndMark) {
  for (const std::string& after : {std::string("\x1A"), std::string("\x1Ahidden\r\n\r\nmore")}) {
    SCOPED_TRACE(after);
    MakeDatabase("Test1", {{{"Old one."}, 4}});
    scratch.WriteFile("Test1.txt", Lines({"Old one.", ""}) + after);
    SetAge("Test1.txt", -20);
    UseDatabase("Test1");
    EXPECT_EQ(Import("New one.\n%\n").added, 1);
    EXPECT_TRUE(scratch.ReadFile("Test1.txt") == Lines({"Old one.", "", "New one.", ""}) + after)
        << scratch.ReadFile("Test1.txt");
    EXPECT_EQ(LinesOf("Test1"), (Taglines{{"Old one."}, {"New one."}}));
    ExpectAgreement("Test1");
  }
}

TEST_F(ImportTest, ADatabaseFileTheUserMayNotWriteIsRefused) {
  for (const char* read_only : {"Test1.txt", "Test1.dta", "Test1.idx"}) {
    SCOPED_TRACE(read_only);
    for (const auto& entry : fs::directory_iterator(scratch.path())) fs::remove(entry.path());
    MakeDatabase("Test1", {{{"Kept"}, 2}});
    scratch.WriteFile("import.in", "New\n");
    fs::permissions(scratch.path() / read_only, fs::perms(0444));
    const auto before = Contents();
    const int result = RunUnprivileged(scratch.path(), [&] {
      UseDatabase("Test1");
      try {
        ImportTaglines(*program, "import.in", std::nullopt);
      } catch (const IoError& error) {
        scratch.WriteFile("report", error.Report());
        return error.code();
      }
      return 0;
    });
    EXPECT_EQ(result, kIoAccessDenied);
    const std::string report = scratch.ReadFile("report");
    fs::remove(scratch.path() / "report");
    EXPECT_NE(report.find(std::string(read_only) + ": Permission denied; a database file may not "
                                                   "be written, nothing was imported"),
              std::string::npos)
        << report;
    EXPECT_EQ(Contents(), before);
    fs::permissions(scratch.path() / read_only, fs::perms(0644));
  }
}

// A new database in a missing directory or in one the user may not write cannot be made: the
// run with a Linux option names the cause after the message; a DOS-style run shows the message
// alone. Nothing is made.
TEST_F(ImportTest, ADatabaseThatCannotBeMadeIsToldWithItsCause) {
  struct Case {
    const char* name;
    const char* database;
    const char* cause;
  };
  const Case cases[] = {
      {"AMissingDirectory", "missing\\New",
       "its new version cannot be made beside it: No such file or directory"},
      {"AReadOnlyDirectory", "readonly\\New",
       "its new version cannot be made beside it: Permission denied"},
  };
  scratch.WriteFile("import.in", "New\n");
  fs::create_directory(scratch.path() / "readonly");
  fs::permissions(scratch.path() / "readonly", fs::perms(0555));
  const auto before = Contents();
  for (const Case& c : cases) {
    for (const bool linux_run : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (linux_run ? " with a Linux option" : " DOS-style"));
      const int result = RunUnprivileged(scratch.path(), [&] {
        UseDatabase(c.database);
        program->linux_options.any = linux_run;
        try {
          ImportTaglines(*program, "import.in", std::nullopt);
        } catch (const ProgramEnd& end) {
          scratch.WriteFile("report", program->failure.message + "|" + program->failure.cause);
          return end.exit_code;
        }
        return 0;
      });
      EXPECT_EQ(result, kFatalExitCode);
      const std::string report = scratch.ReadFile("report");
      fs::remove(scratch.path() / "report");
      EXPECT_EQ(report, "Error creating Data File.|" + std::string(linux_run ? c.cause : ""));
      EXPECT_EQ(Contents(), before);
      EXPECT_FALSE(fs::exists(scratch.path() / "missing"));
      EXPECT_TRUE(fs::is_empty(scratch.path() / "readonly"));
    }
  }
  fs::permissions(scratch.path() / "readonly", fs::perms(0755));
}

TEST_F(ImportTest, ExportAndImportIntoAnEmptyDatabaseGiveTheSameTaglines) {
  const std::vector<Tag> tags = {
      {{"One line."}, 3},
      {{"Two", "lines."}, 0},
      {{"A", " ", "blank line inside"}, 1},
      {{" ", "blank first and last", " "}, 0},
      {{k80, "eighty, then more"}, 2},
      {{"100 %", "%", "%%"}, 0},
      {{"    indented", "caf\xc3\xa9 \xe2\x80\x94 UTF-8"}, 7},
      {{}, 0},  // no lines: no entry, and nothing to import
      {RepeatedLines("line ", 100), 0},
  };
  MakeDatabase("Test1", tags);
  ExportFortunes(*program, "out.fortune");
  UseDatabase("Copy");
  ImportCounts counts = ImportTaglines(*program, "out.fortune", std::nullopt);
  EXPECT_EQ(counts.format, kFortune);
  EXPECT_EQ(counts.added, 8);
  // Nothing converted but the "%" line, written "% " so that it does not end its entry.
  ImportCounts want_counts = Counts(kFortune, 0, 0, 0, 0, 1, 3);
  want_counts.added = 8;
  EXPECT_EQ(counts, want_counts) << ImportReportLine(counts);
  Taglines want;
  for (const Tag& tag : tags) {
    if (!tag.lines.empty()) want.push_back(tag.lines);
  }
  EXPECT_EQ(LinesOf("Copy"), want);
  // Importing it again adds nothing.
  UseDatabase("Copy");
  counts = ImportTaglines(*program, "out.fortune", std::nullopt);
  EXPECT_EQ(counts.added, 0);
  EXPECT_EQ(counts.duplicates, 8);
}

// A failure at any operation, once or from then on, leaves the database as it was or complete,
// and nothing beside it but what a failed removal could not remove.
TEST_F(ImportTest, AFailureAnywhereLeavesTheDatabaseAsItWasOrComplete) {
  const std::string file = "New one.\n%\nNew\n\ntwo.\n%\nOld one.\n%\n";
  auto reset = [&] {
    for (const auto& entry : fs::directory_iterator(scratch.path())) fs::remove(entry.path());
    MakeDatabase("Test1", {{{"Old one."}, 4, {1993, 1, 2, 6}}, {{"Old", "two."}, 1}});
    scratch.WriteFile("import.in", file);
    UseDatabase("Test1");
  };
  reset();
  const std::string old_index = scratch.ReadFile("Test1.idx");
  const std::string old_lines = scratch.ReadFile("Test1.dta");
  const std::string old_text = scratch.ReadFile("Test1.txt");
  ImportTaglines(*program, "import.in", std::nullopt);
  const std::string index = scratch.ReadFile("Test1.idx"), lines = scratch.ReadFile("Test1.dta");
  const std::string text = scratch.ReadFile("Test1.txt");
  ASSERT_NE(index, old_index);
  ASSERT_EQ(lines.substr(0, old_lines.size()), old_lines);
  int walked = 0, failed_runs = 0;
  for (FaultKind kind : {FaultKind::kOpen, FaultKind::kRead, FaultKind::kWrite, FaultKind::kRename,
                         FaultKind::kClose, FaultKind::kTruncate, FaultKind::kDelete}) {
    for (bool sticky : {false, true}) {
      for (int n = 1;; ++n) {
        reset();
        files.SetFaultPlan({kind, n, sticky});
        bool failed = false;
        try {
          ImportTaglines(*program, "import.in", std::nullopt);
        } catch (const IoError&) {
          failed = true;
        } catch (const ProgramEnd&) {
          failed = true;
        }
        const int done = files.OperationCount(kind);
        files.SetFaultPlan({});
        SCOPED_TRACE("fault " + std::to_string(static_cast<int>(kind)) + " at " +
                     std::to_string(n) + (sticky ? " and after" : ""));
        // Nothing is left beside the files but the record of a commit that failed after its
        // first step and the copies it names, which the next run puts in place.
        const std::set<std::string> named = CopiesAwaitingCommit(scratch.path());
        if (kind != FaultKind::kDelete) {
          for (const auto& entry : fs::directory_iterator(scratch.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(name.ends_with("~") && !named.contains(name)) << entry.path();
          }
        }
        // What the next run finds: it takes the directory's lock first, which completes such a
        // commit.
        files.LockDirectory("");
        const std::string now_index = scratch.ReadFile("Test1.idx");
        const std::string now_lines = scratch.ReadFile("Test1.dta");
        const std::string now_text = scratch.ReadFile("Test1.txt");
        const bool compiled_old = now_index == old_index && now_lines == old_lines;
        const bool compiled_new = now_index == index && now_lines == lines;
        // Between the two renames the old index stands beside the new line file, whose first
        // lines are the old ones: the old taglines exactly.
        const bool old_beside_new = now_index == old_index && now_lines == lines;
        EXPECT_TRUE(compiled_old || compiled_new || old_beside_new);
        EXPECT_TRUE(now_text == old_text || now_text == text);
        EXPECT_EQ(compiled_new, now_text == text) << "the text disagrees with the compiled files";
        if (now_text == text) {
          EXPECT_TRUE(compiled_new);
          UseDatabase("Test1");
          EXPECT_FALSE(SourceIsNewer(*program));
        }
        if (!failed) {
          EXPECT_TRUE(compiled_new && now_text == text);
        } else {
          ++failed_runs;
        }
        EXPECT_EQ(scratch.ReadFile("import.in"), file);
        for (const auto& entry : fs::directory_iterator(scratch.path())) {
          const std::string name = entry.path().filename().string();
          EXPECT_FALSE(name.ends_with("~") || IsCommitRecordName(name)) << entry.path();
        }
        ++walked;
        if (done < n) break;  // the walk has passed the last operation of this kind
      }
    }
  }
  EXPECT_GT(walked, 40);
  EXPECT_GT(failed_runs, 20);
}

TEST(ImportReportLineTest, SaysWhatWasDone) {
  struct Case {
    ImportCounts counts;
    const char* line;
  };
  ImportCounts one = Counts(kLines, 1, 1, 1, 1, 1, 1);
  one.added = 1;
  one.duplicates = 1;
  ImportCounts many = Counts(kFortune, 3, 4, 5, 6, 7, 8);
  many.added = 12;
  many.duplicates = 2;
  const Case cases[] = {
      {Counts(kQuipster, 0, 0, 0, 0, 0, 0),
       "Imported 0 taglines (quipster format); skipped 0 duplicates, 0 too long, 0 empty; 0 lines "
       "wrapped, 0 with tabs expanded, 0 with trailing blanks dropped, 0 blank lines kept"},
      {one,
       "Imported 1 tagline (lines format); skipped 1 duplicate, 1 too long, 1 empty; 1 line "
       "wrapped, 1 with tabs expanded, 1 with trailing blanks dropped, 1 blank line kept"},
      {many,
       "Imported 12 taglines (fortune format); skipped 2 duplicates, 3 too long, 4 empty; 5 lines "
       "wrapped, 6 with tabs expanded, 7 with trailing blanks dropped, 8 blank lines kept"},
  };
  for (const Case& c : cases) EXPECT_EQ(ImportReportLine(c.counts), c.line);
  // End marks read past are said only when there were any.
  ImportCounts marked = Counts(kFortune, 0, 0, 0, 0, 0, 0);
  marked.added = 3;
  for (int64_t marks : {1, 2}) {
    marked.end_marks = marks;
    EXPECT_EQ(ImportReportLine(marked),
              "Imported 3 taglines (fortune format); skipped 0 duplicates, 0 too long, 0 empty; 0 "
              "lines wrapped, 0 with tabs expanded, 0 with trailing blanks dropped, 0 blank lines "
              "kept; " +
                  std::string(marks == 1 ? "1 end mark (code 26)" : "2 end marks (code 26)") +
                  " left out");
  }
}

TEST(ImportFormatTest, ByName) {
  EXPECT_EQ(ImportFormatNamed("fortune"), kFortune);
  EXPECT_EQ(ImportFormatNamed("lines"), kLines);
  EXPECT_EQ(ImportFormatNamed("quipster"), kQuipster);
  for (const char* other : {"", "Fortune", "line", "tag", "quipster "}) {
    EXPECT_EQ(ImportFormatNamed(other), std::nullopt) << other;
  }
}

}  // namespace
}  // namespace quipster::testing
