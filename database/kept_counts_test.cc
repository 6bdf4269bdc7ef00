// A compile of an edited source text that keeps the use counts and dates of the taglines whose
// lines did not change: a table of edits, a table of damaged old files, and the runs that drop
// the counts as before (no Linux option, /M).
#include "database/kept_counts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "database/compiler.h"
#include "database/records.h"
#include "driver/print_run.h"
#include "program/fatal_error.h"
#include "tests/support/test_program.h"

namespace quipster {
namespace {

using testing::Lines;

// The two days differ in year, month, day and weekday, so each comparison in ExpectDate can tell a
// carried date from a fresh one.
const CalendarDate kOldDay{1994, 3, 7, 1};
const CalendarDate kToday{2027, 1, 5, 2};

// Old record r is given the use count 100 + r and the date 1994-03-(7 + r).
int32_t OldCount(int r) { return 100 + r; }
// These are marks rather than real dates: the day runs on past the month's end and the weekday
// stays the same. With 30000 taglines the last record gets day 7 + 29999 = 30006, which still fits
// in 16 bits; past record 65528 the days would wrap round and repeat.
CalendarDate OldDate(int r) {
  return {kOldDay.year, kOldDay.month, static_cast<uint16_t>(kOldDay.day + r), kOldDay.day_of_week};
}

void ExpectDate(const CalendarDate& got, const CalendarDate& want) {
  EXPECT_EQ(got.year, want.year);
  EXPECT_EQ(got.month, want.month);
  EXPECT_EQ(got.day, want.day);
  EXPECT_EQ(got.day_of_week, want.day_of_week);
}

// Decodes whole records only: a tail shorter than a record is left out rather than read past the
// end of the string.
std::vector<IndexRecord> Records(const std::string& bytes) {
  std::vector<IndexRecord> records;
  for (size_t at = 0; at + kIndexRecordSize <= bytes.size(); at += kIndexRecordSize) {
    records.push_back(DecodeIndexRecord(reinterpret_cast<const uint8_t*>(bytes.data()) + at));
  }
  return records;
}

// The inverse of Records. The string gets its full size first, so that each record is encoded in
// place at r times the record size.
std::string Encoded(const std::vector<IndexRecord>& records) {
  std::string bytes(records.size() * kIndexRecordSize, '\0');
  for (size_t r = 0; r < records.size(); ++r) {
    EncodeIndexRecord(records[r], reinterpret_cast<uint8_t*>(bytes.data()) + r * kIndexRecordSize);
  }
  return bytes;
}

// A test goes CompileOld, Edit, Name, then CompileNewer or RunPrint, then a look at the new index.
// The second Name stands for a second run: it sets up the program anew, and the old counts are
// found again through the files in the scratch directory.
class KeptCountsTest : public testing::ProgramTest {
 protected:
  // Turns the Linux options on whatever the arguments are, since the counts are kept only with
  // them. A test that wants them off has to clear the flag after this call.
  void Name(const std::vector<std::string>& arguments = {"--print"}) {
    NewProgram(arguments);
    program->run.DatabaseBase = "Test1";
    program->names.SourceFile = "Test1.txt";
    program->names.LineFile = "Test1.dta";
    program->names.IndexFile = "Test1.idx";
    program->linux_options.any = true;
  }

  // Compiles `old_text` and gives its records their old counts and dates.
  void CompileOld(const std::vector<std::string>& old_text) {
    scratch.WriteFile("Test1.txt", Lines(old_text));
    Name();
    CompileDatabase(*program);
    std::vector<IndexRecord> records = Records(scratch.ReadFile("Test1.idx"));
    // A distinct count and date in every record shows afterwards which old record a new one was
    // paired with: record 2 gets 102 and 1994-03-09. Only the index is rewritten; the line file
    // stays as compiled.
    for (size_t r = 0; r < records.size(); ++r) {
      records[r].UseCount = OldCount(static_cast<int>(r));
      records[r].DateAdded = OldDate(static_cast<int>(r));
    }
    scratch.WriteFile("Test1.idx", Encoded(records));
  }

  // Writes the new text dated after the compiled files, as an edit in vim leaves it.
  void Edit(const std::vector<std::string>& new_text) {
    scratch.WriteFile("Test1.txt", Lines(new_text));
    const FileTime compiled = *files.LastWriteTime("Test1.idx");
    // The time is set outright because files written moments apart may carry the same one.
    ASSERT_TRUE(files.SetLastWriteTime("Test1.txt", compiled + 1'000'000'000));
  }

  // Compiles as a run that found the text newer does; the notes it left.
  std::vector<std::string> CompileNewer() {
    // A table test compiles many times within one fixture, so only the notes added from here on
    // are returned, not those of earlier cases.
    const size_t before = console.Notes().size();
    // Has to come before the compile, which gives this day to the taglines that keep no old date.
    console.SetToday(kToday);
    CompileNewerSource(*program);
    return {console.Notes().begin() + static_cast<long>(before), console.Notes().end()};
  }

  // For each new record, the old record whose count and date it carries, or -1 for a fresh one.
  void ExpectCarried(const std::vector<int>& from) {
    std::vector<IndexRecord> records = Records(scratch.ReadFile("Test1.idx"));
    // Stops here when the sizes differ, as the loop indexes `from` by the record's number.
    ASSERT_EQ(records.size(), from.size());
    for (size_t r = 0; r < records.size(); ++r) {
      SCOPED_TRACE("new record " + std::to_string(r));
      if (from[r] < 0) {
        EXPECT_EQ(records[r].UseCount, 0);
        ExpectDate(records[r].DateAdded, kToday);
      } else {
        EXPECT_EQ(records[r].UseCount, OldCount(from[r]));
        ExpectDate(records[r].DateAdded, OldDate(from[r]));
      }
    }
  }
};

// Made by count, because a "\0" literal would be cut at its zero byte and give an empty string. An
// empty line ends a tagline; this line of one zero character does not.
const std::string kBlank(1, '\0');

// The length of carried_from is also the number of taglines expected in the new index.
struct EditCase {
  const char* name;
  std::vector<std::string> old_text;
  std::vector<std::string> new_text;
  std::vector<int> carried_from;  // per new tagline: the old record, or -1
};

// In "duplicates paired in order" the old A's are records 0 and 2. Sorted by digest and then by
// place, they meet the first two new A's; the third finds none left and gets -1. Moving a line
// between taglines changes both, as a digest covers a whole tagline and its number of lines. The
// 80-character line takes 81 bytes with its length byte, five pairs of words and one byte over,
// while the 79-character line fills its five pairs exactly.
const EditCase kEdits[] = {
    {"nothing changed but the file's time",
     {"A", "", "B1", "B2", "", "C"},
     {"A", "", "B1", "B2", "", "C"},
     {0, 1, 2}},
    {"reordered", {"A", "", "B1", "B2", "", "C"}, {"C", "", "A", "", "B1", "B2"}, {2, 0, 1}},
    {"one reworded", {"A", "", "B", "", "C"}, {"A", "", "B!", "", "C"}, {0, -1, 2}},
    {"a line added to a tagline", {"A", "", "B"}, {"A", "A2", "", "B"}, {-1, 1}},
    {"a line taken from a tagline", {"A", "A2", "", "B"}, {"A", "", "B"}, {-1, 1}},
    {"lines moved between taglines", {"A", "B", "", "C"}, {"A", "", "B", "C"}, {-1, -1}},
    {"a trailing space is a change", {"A", "", "B"}, {"A ", "", "B"}, {-1, 1}},
    {"the case of a letter is a change", {"Quip"}, {"quip"}, {-1}},
    {"added at the start, between and at the end",
     {"A", "", "B"},
     {"N1", "", "A", "", "N2", "", "B", "", "N3"},
     {-1, 0, -1, 1, -1}},
    {"removed", {"A", "", "B", "", "C", "", "D"}, {"B", "", "D"}, {1, 3}},
    {"everything removed", {"A", "", "B"}, {}, {}},
    {"duplicates paired in order",
     {"A", "", "B", "", "A"},
     {"A", "", "A", "", "A", "", "B"},
     {0, 2, -1, 1}},
    {"one of two duplicates removed", {"A", "", "A", "", "B"}, {"B", "", "A"}, {2, 0}},
    {"empty taglines are equal to empty taglines",
     {"", "", "A"},
     {"A", "", "", "", ""},
     {2, 0, 1, -1}},
    {"a blank line inside a tagline",
     {"A", kBlank, "B"},
     {"A", kBlank, "B", "", "A", " ", "B"},
     {0, -1}},
    {"lines of 80 characters",
     {std::string(80, 'x'), std::string(79, 'y')},
     {"new", "", std::string(80, 'x'), std::string(79, 'y')},
     {-1, 0}},
};

TEST_F(KeptCountsTest, TheLastCharacterOfALineCountsAtEveryLength) {
  // The lines are taken in 8 bytes at a time, the length byte first, the last words cut to
  // the length: a change in a line's first, middle or last character, at each length around a
  // word's end, is a change.
  std::vector<std::string> old_text;
  std::vector<std::string> new_text;
  std::vector<int> from;
  // With the length byte in front, 7 characters fill one word, 15 a pair and 23 three words. At 8,
  // 16 and 24 a single byte spills into the next word, which is where a wrong mask would lose the
  // last character.
  for (size_t length : {1, 2, 6, 7, 8, 9, 10, 14, 15, 16, 17, 18, 23, 24, 25, 79, 80}) {
    for (size_t changed : {size_t{0}, length / 2, length - 1}) {
      // The blank line goes between taglines only; one ahead of the first would make an empty
      // tagline and shift every record.
      if (!old_text.empty()) {
        old_text.push_back("");
        new_text.push_back("");
      }
      std::string line(length, 'q');
      old_text.push_back(line);
      line[changed] = 'b';
      new_text.push_back(line);
      from.push_back(-1);
    }
  }
  // An unchanged tagline at the end proves that the old counts were read and paired, so the -1s
  // before it do not come from all counts being dropped. It is record 51 on both sides, after 17
  // lengths with 3 changes each.
  old_text.insert(old_text.end(), {"", "kept"});
  new_text.insert(new_text.end(), {"", "kept"});
  from.push_back(static_cast<int>(from.size()));
  CompileOld(old_text);
  Edit(new_text);
  Name();
  CompileNewer();
  ExpectCarried(from);
}

// The 900 equal keys fall into one part at every byte of the digest, and being more than 512 they
// are passed down until no byte is left. The library's sort then orders them, by place alone.
TEST_F(KeptCountsTest, ManyDuplicatesArePairedInOrder) {
  // Enough equal taglines that they are put in order as a group of their own, among others.
  std::vector<std::string> old_text;
  std::vector<int> same;  // the old records of "Same", in order
  std::vector<int> distinct;
  for (int t = 0; t < 1000; ++t) {
    if (t > 0) old_text.push_back("");
    if (t % 10 == 0) {
      old_text.push_back("Distinct " + std::to_string(t));
      distinct.push_back(t);
    } else {
      old_text.push_back("Same");
      same.push_back(t);
    }
  }
  CompileOld(old_text);
  // The distinct ones first, last to first, then more of "Same" than there were.
  std::vector<std::string> new_text;
  std::vector<int> from;
  for (auto t = distinct.rbegin(); t != distinct.rend(); ++t) {
    new_text.insert(new_text.end(), {"Distinct " + std::to_string(*t), ""});
    from.push_back(*t);
  }
  // Equal new taglines take the old ones in order of place, so the 50 beyond the old 900 are the
  // last ones, and those start fresh.
  for (size_t k = 0; k < same.size() + 50; ++k) {
    new_text.insert(new_text.end(), {"Same", ""});
    from.push_back(k < same.size() ? same[k] : -1);
  }
  new_text.pop_back();
  Edit(new_text);
  Name();
  CompileNewer();
  ExpectCarried(from);
}

TEST_F(KeptCountsTest, ATaglineOfMoreLinesThanTheReadWindow) {
  std::vector<std::string> text = {"A", ""};
  for (int line = 0; line < 5000; ++line) text.push_back("Line " + std::to_string(line));
  text.insert(text.end(), {"", "B"});
  CompileOld(text);
  text.insert(text.begin(), {"New", ""});
  Edit(text);
  Name();
  CompileNewer();
  ExpectCarried({-1, 0, 1, 2});
}

TEST_F(KeptCountsTest, EditsKeepTheCountsOfTaglinesWhoseLinesAreUnchanged) {
  for (const EditCase& c : kEdits) {
    SCOPED_TRACE(c.name);
    CompileOld(c.old_text);
    Edit(c.new_text);
    Name();
    // Counts that are kept leave no note; a note here would mean the old files were taken as
    // damaged.
    EXPECT_EQ(CompileNewer(), std::vector<std::string>{});
    ExpectCarried(c.carried_from);
  }
}

TEST_F(KeptCountsTest, OldTaglinesLaidOutOutOfOrderArePairedByTheirLines) {
  CompileOld({"A", "", "B1", "B2", "", "C"});
  // Record 0 now names C's line and record 2 A's; their counts go with their lines.
  std::vector<IndexRecord> records = Records(scratch.ReadFile("Test1.idx"));
  // The first lines become 3, 1, 0, so Read sees them go backwards and visits the records as 2, 1,
  // 0. Each key must carry its record's number rather than its turn, or the counts would go to the
  // wrong taglines.
  std::swap(records[0].FirstLine, records[2].FirstLine);
  std::swap(records[0].LineCount, records[2].LineCount);
  scratch.WriteFile("Test1.idx", Encoded(records));
  Edit({"A", "", "B1", "B2", "", "C"});
  Name();
  CompileNewer();
  std::vector<IndexRecord> now = Records(scratch.ReadFile("Test1.idx"));
  ASSERT_EQ(now.size(), 3u);
  EXPECT_EQ(now[0].UseCount, OldCount(2));
  EXPECT_EQ(now[1].UseCount, OldCount(1));
  EXPECT_EQ(now[2].UseCount, OldCount(0));
}

TEST_F(KeptCountsTest, ThePaddingAfterAnOldLineIsNotPartOfIt) {
  CompileOld({"Short", "", "B"});
  std::string lines = scratch.ReadFile("Test1.dta");
  // Everything after the length byte and the 5 characters is overwritten. The digest loads 8 bytes
  // at a time and so picks up some of the Z's; its mask has to cut them off, or the old tagline
  // would no longer equal the new one.
  for (size_t at = 1 + 5; at < kLineRecordSize; ++at) lines[at] = 'Z';
  scratch.WriteFile("Test1.dta", lines);
  Edit({"Short", "", "B"});
  Name();
  CompileNewer();
  ExpectCarried({0, 1});
}

// The 60000 old lines take 30 windows of up to 2048 records. The second lines repeat every seven
// taglines, so the first line is what tells most taglines apart.
TEST_F(KeptCountsTest, ManyTaglinesAcrossTheLineFilesReadWindow) {
  // More lines than the reader's window holds at once, every one moved by the tagline added.
  std::vector<std::string> text;
  for (int t = 0; t < 30000; ++t) {
    if (t > 0) text.push_back("");
    text.push_back("Tagline " + std::to_string(t));
    text.push_back("second line of " + std::to_string(t % 7));
  }
  CompileOld(text);
  text.insert(text.begin(), {"A new first one", ""});
  Edit(text);
  Name();
  CompileNewer();
  std::vector<IndexRecord> now = Records(scratch.ReadFile("Test1.idx"));
  ASSERT_EQ(now.size(), 30001u);
  EXPECT_EQ(now[0].UseCount, 0);
  // ASSERT ends the test at the first wrong count instead of reporting up to 30000 of them.
  for (int t = 0; t < 30000; ++t) ASSERT_EQ(now[t + 1].UseCount, OldCount(t)) << t;
}

// The damage is done to the compiled files after CompileOld and before the edit.
struct DamageCase {
  const char* name;
  std::function<void(testing::ScratchDirectory&)> damage;
  std::string note;  // "" when the old files are simply not there; "{dir}" the scratch directory
};

// Overwrites as many bytes as `with` holds, so the file keeps its size and passes the
// whole-records check. A literal passed as `with` ends at its first zero byte, so it can't write
// zeros.
std::string Patched(std::string bytes, size_t at, std::string_view with) {
  bytes.replace(at, with.size(), with);
  return bytes;
}

// Read checks the file sizes first, then the index fields, then the line lengths. Each case leaves
// the earlier checks passing, so that its own note is the one given.
const DamageCase kDamage[] = {
    {"an index a byte short",
     [](auto& s) { s.WriteFile("Test1.idx", s.ReadFile("Test1.idx").substr(1)); },
     "{dir}/Test1.idx is not a whole number of records"},
    {"a line file a byte short",
     [](auto& s) {
       std::string lines = s.ReadFile("Test1.dta");
       s.WriteFile("Test1.dta", lines.substr(0, lines.size() - 1));
     },
     "{dir}/Test1.dta is not a whole number of records"},
    {"an index naming lines past the line file's end",
     [](auto& s) {
       std::string lines = s.ReadFile("Test1.dta");
       s.WriteFile("Test1.dta", lines.substr(0, lines.size() - kLineRecordSize));
     },
     "index record 1 names lines outside {dir}/Test1.dta"},
    {"a negative first line",
     [](auto& s) {
       s.WriteFile("Test1.idx", Patched(s.ReadFile("Test1.idx"), 0, "\xff\xff\xff\xff"));
     },
     "index record 0 names lines outside {dir}/Test1.dta"},
    {"a negative line count",
     [](auto& s) {
       // The line count lies 4 bytes into a record, low byte first, so these two bytes read as -2.
       s.WriteFile("Test1.idx", Patched(s.ReadFile("Test1.idx"), kIndexRecordSize + 4, "\xfe\xff"));
     },
     "index record 1 names lines outside {dir}/Test1.dta"},
    {"a negative use count",
     [](auto& s) {
       s.WriteFile("Test1.idx", Patched(s.ReadFile("Test1.idx"), 14, "\xff\xff\xff\xff"));
     },
     "index record 0 of {dir}/Test1.idx has a use count below 0"},
    {"a line of 81 characters",
     [](auto& s) {
       // A line record starts with its length byte; 0x51 is 81, one more than a line may have.
       // Record 1 is the line B1.
       s.WriteFile("Test1.dta", Patched(s.ReadFile("Test1.dta"), kLineRecordSize, "\x51"));
     },
     "line record 1 of {dir}/Test1.dta is 81 characters long"},
    {"no index", [](auto& s) { std::filesystem::remove(s.path() / "Test1.idx"); }, ""},
    {"no line file", [](auto& s) { std::filesystem::remove(s.path() / "Test1.dta"); }, ""},
};

TEST_F(KeptCountsTest, DamagedOldFilesAreNotedAndDropped) {
  const std::string dir = scratch.path().string();
  for (const DamageCase& c : kDamage) {
    SCOPED_TRACE(c.name);
    CompileOld({"A", "", "B1", "B2"});
    c.damage(scratch);
    Edit({"A", "", "B1", "B2"});
    Name();
    std::vector<std::string> expected;
    if (!c.note.empty()) {
      std::string note = "quipster: the use counts start again from 0: " + c.note;
      // Every note that isn't empty holds "{dir}" once. Without it, find would return npos and
      // replace would throw.
      note.replace(note.find("{dir}"), 5, dir);
      expected.push_back(note);
    }
    EXPECT_EQ(CompileNewer(), expected);
    // Tagline A starts afresh too, even where only the other one's record is damaged: the old
    // counts are kept for all taglines or for none.
    ExpectCarried({-1, -1});
    // The new compile writes all three lines, even where the old line file was cut short or
    // removed.
    EXPECT_EQ(scratch.ReadFile("Test1.dta").size(), 3 * kLineRecordSize);
  }
}

TEST_F(KeptCountsTest, WithoutLinuxOptionsTheCountsStartAgainAsBefore) {
  CompileOld({"A", "", "B"});
  Edit({"A", "", "B"});
  Name();
  // Set after Name, which turns it on.
  program->linux_options.any = false;
  CompileNewer();
  ExpectCarried({-1, -1});
}

TEST_F(KeptCountsTest, AForcedCompileStartsFromTheTextAlone) {
  CompileOld({"A", "", "B"});
  Edit({"A", "", "B"});
  Name({"/M", "--print", "--database=Test1"});
  console.SetToday(kToday);
  PrintResult result = RunPrint(*program);
  ASSERT_EQ(result.exit_code, 0) << result.error;
  std::vector<IndexRecord> records = Records(scratch.ReadFile("Test1.idx"));
  ASSERT_EQ(records.size(), 2u);
  // The sum is compared because the test does not fix which tagline is printed. Had the old counts
  // been kept, it would be 100 + 101 + 1 = 202.
  EXPECT_EQ(records[0].UseCount + records[1].UseCount, 1);  // the one print
  ExpectDate(records[0].DateAdded, kToday);
}

TEST_F(KeptCountsTest, APrintAfterAnEditCountsOnTopOfTheKeptCounts) {
  CompileOld({"A", "", "A"});
  Edit({"A", "", "A"});
  Name({"--print", "--database=Test1"});
  console.SetToday(kToday);
  PrintResult result = RunPrint(*program);
  ASSERT_EQ(result.exit_code, 0) << result.error;
  std::vector<IndexRecord> records = Records(scratch.ReadFile("Test1.idx"));
  ASSERT_EQ(records.size(), 2u);
  // 100 + 101 + 1 = 202 whichever of the two is printed. As the taglines are equal, the sum also
  // shows that each old count was used once.
  EXPECT_EQ(records[0].UseCount + records[1].UseCount, OldCount(0) + OldCount(1) + 1);
}

}  // namespace
}  // namespace quipster
