#include "database/merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>

#include "database/database_names.h"
#include "database/freshness.h"
#include "database/random_pick.h"
#include "database/record_file.h"
#include "database/source_export.h"
#include "menu/database_menu.h"
#include "menu/menu_screens.h"
#include "menu/merge_dialogue.h"
#include "tests/support/database_bytes.h"
#include "tests/support/test_databases.h"
#include "tests/support/test_program.h"
#include "tests/support/unprivileged.h"

namespace quipster::testing {
namespace {

struct Tag {
  std::vector<std::string> lines;
  int32_t uses = 0;
  CalendarDate date{1994, 3, 7, 1};
};

// A record as the test expects it in a merged index.
struct Expected {
  int32_t first;
  int16_t count;
  int32_t uses;
  uint16_t year = 0;  // 0: not checked
};

std::vector<std::string> Numbered(const std::string& stem, int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) lines.push_back(stem + " " + std::to_string(i));
  return lines;
}

class MergeTest : public ProgramTest {
 protected:
  // Alpha (current) has 3 taglines on lines 0 to 4, Beta 2 taglines on lines 0 to 2; each has a
  // source text older than its compiled files.
  MergeTest() {
    MakeDatabase("Alpha", {{{"a one", "a one, second"}, 4, {1993, 1, 2, 6}},
                           {{"a two"}, 0, {1993, 2, 3, 3}},
                           {{"a three", "a three, 2", "a three, 3"}, 9, {1993, 4, 5, 1}}});
    MakeDatabase("Beta",
                 {{{"b one"}, 7, {1996, 5, 6, 1}}, {{"b two", "b two, 2"}, 1, {1996, 7, 8, 2}}});
    program->run.DatabaseName = ".\\Alpha";
    SplitDatabaseName(*program);
    NameDatabaseFiles(*program);
  }

  // The compiled files record by record, and a source text older than them unless `source` is
  // false.
  void MakeDatabase(const std::string& base, const std::vector<Tag>& tags, bool source = true,
                    const std::string& idx = ".idx", const std::string& dta = ".dta",
                    const std::string& txt = ".txt") {
    std::vector<CompiledTagline> compiled;
    std::vector<std::string> text;
    for (const Tag& tag : tags) {
      compiled.push_back({tag.lines, tag.uses, tag.date});
      text.insert(text.end(), tag.lines.begin(), tag.lines.end());
      text.push_back("");
    }
    const DatabaseBytes db = EncodeDatabase(compiled);
    WriteFileBytes(files, base + idx, db.index);
    WriteFileBytes(files, base + dta, db.lines);
    if (source) {
      scratch.WriteFile(base + txt, Lines(text));
      SetAge(base + txt, -20);
    }
    SetAge(base + idx, -10);
    SetAge(base + dta, -10);
  }
  void SetAge(const std::string& name, int seconds) {
    std::filesystem::last_write_time(
        scratch.path() / name,
        std::filesystem::file_time_type::clock::now() + std::chrono::seconds(seconds));
  }

  void Merge(std::string_view keys) {
    console.AddScript(keys);
    MergeDatabases(*program);
    EXPECT_EQ(console.KeysLeft(), 0u);
  }

  std::vector<IndexRecord> Records(const std::string& name) {
    std::string bytes = scratch.ReadFile(name);
    EXPECT_EQ(bytes.size() % kIndexRecordSize, 0u);
    std::vector<IndexRecord> records;
    for (size_t at = 0; at + kIndexRecordSize <= bytes.size(); at += kIndexRecordSize) {
      records.push_back(DecodeIndexRecord(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
    }
    return records;
  }
  // The texts of a line file, each record checked to be padded with blanks.
  std::vector<std::string> LineTexts(const std::string& name) {
    std::string bytes = scratch.ReadFile(name);
    EXPECT_EQ(bytes.size() % kLineRecordSize, 0u);
    std::vector<std::string> texts;
    for (size_t at = 0; at + kLineRecordSize <= bytes.size(); at += kLineRecordSize) {
      LineRecord record = DecodeLineRecord(reinterpret_cast<const uint8_t*>(bytes.data() + at));
      texts.emplace_back(record.Text());
      EXPECT_EQ(bytes.substr(at, kLineRecordSize), LineBytes(record.Text())) << "line " << at / 81;
    }
    return texts;
  }
  void ExpectRecords(const std::string& name, const std::vector<Expected>& expected) {
    std::vector<IndexRecord> records = Records(name);
    ASSERT_EQ(records.size(), expected.size());
    for (size_t i = 0; i < records.size(); ++i) {
      SCOPED_TRACE("record " + std::to_string(i));
      EXPECT_EQ(records[i].FirstLine, expected[i].first);
      EXPECT_EQ(records[i].LineCount, expected[i].count);
      EXPECT_EQ(records[i].UseCount, expected[i].uses);
      if (expected[i].year != 0) {
        EXPECT_EQ(records[i].DateAdded.year, expected[i].year);
      }
    }
  }
  bool ScreenShows(std::string_view text) {
    return screen().ToString().find(text) != std::string::npos;
  }
  std::vector<std::string> Directory() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Alpha and Beta as the fixture made them.
  const std::vector<std::string> alpha_lines{"a one",   "a one, second", "a two",
                                             "a three", "a three, 2",    "a three, 3"};
  const std::vector<std::string> beta_lines{"b one", "b two", "b two, 2"};
};

// Keys that leave the picker's field empty (it starts with the first listed name) and type one.
std::string Typed(const std::string& shown_first, const std::string& name) {
  std::string keys;
  for (size_t i = 0; i < shown_first.size(); ++i) keys += "<BS>";
  return keys + name + "<Enter>";
}

TEST_F(MergeTest, TheDialogueScreens) {
  auto restart = [&](const std::string& keys) {
    ClearRows(screen(), 1, 25);
    program->run.DatabaseName = ".\\Alpha";
    console.AddScript(keys);
    EXPECT_THROW(MergeDatabases(*program), ScriptExhausted);
  };
  screen().WriteAt(1, 3, "title row");
  console.AddScript("<Enter><Down>");
  EXPECT_THROW(MergeDatabases(*program), ScriptExhausted);
  EXPECT_EQ(Row(3), "title row");
  EXPECT_EQ(Row(13), std::string(9, ' ') + "Select Second");
  EXPECT_EQ(Row(14), std::string(14, ' ') + "Source DataBase:");
  EXPECT_EQ(Row(15), std::string(32, ' ') + "    Beta");
  EXPECT_EQ(screen().Row(10, false).substr(59, 10), "    Alpha ");
  EXPECT_EQ(screen().Row(11, false).substr(59, 10), "[    Beta]");

  restart("<Enter>");
  EXPECT_EQ(Row(13), std::string(9, ' ') + "Select Second");

  restart("");
  EXPECT_EQ(Row(13), std::string(9, ' ') + "Select First");
  EXPECT_EQ(Row(14), std::string(14, ' ') + "Source DataBase:");
  EXPECT_EQ(Row(15), std::string(32, ' ') + "   Alpha");

  restart("<Enter><Down><Enter>");
  EXPECT_EQ(Row(13), "");
  EXPECT_EQ(Row(14), std::string(6, ' ') + "Name of Source DataBase:");
  EXPECT_EQ(Row(15), std::string(32, ' ') + "   Alpha");

  restart("<Enter><Down><Enter>" + Typed("Alpha", "Gamma"));
  const std::vector<std::string> rows{"",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "    Function: Merge Bases",
                                      "",
                                      "    Source File A: Alpha",
                                      "    Source File B: Beta",
                                      "",
                                      "    Desitation  C: Gamma",
                                      "",
                                      "    Destroy contents of A when completed? (y/N)"};
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(Row(row), row <= 14 ? rows[row - 1] : "") << "row " << row;
  }
  EXPECT_FALSE(scratch.Exists("Gamma.idx"));  // nothing is written before both answers

  restart("<Enter><Down><Enter>" + Typed("Alpha", "Gamma") + "x<Enter>");
  EXPECT_EQ(Row(14), "    Destroy contents of A when completed?  No");
  EXPECT_EQ(Row(15), "    Destroy contents of B when completed? (y/N)");
}

TEST_F(MergeTest, AAndBIntoANewC) {
  program->run.CurrentRecord = 2;
  Merge("<Enter><Down><Enter>" + Typed("Alpha", "Gamma") + "<Enter><Enter>");
  ExpectRecords(
      "Gamma.idx",
      {{0, 2, 4, 1993}, {2, 1, 0, 1993}, {3, 3, 9, 1993}, {6, 1, 7, 1996}, {7, 2, 1, 1996}});
  std::vector<IndexRecord> records = Records("Gamma.idx");
  EXPECT_EQ(records[4].DateAdded.month, 7);
  EXPECT_EQ(records[4].DateAdded.day, 8);
  EXPECT_EQ(records[4].DateAdded.day_of_week, 2);
  std::vector<std::string> lines = alpha_lines;
  lines.insert(lines.end(), beta_lines.begin(), beta_lines.end());
  EXPECT_EQ(LineTexts("Gamma.dta"), lines);
  EXPECT_EQ(scratch.ReadFile("Gamma.txt"),
            Lines({"a one", "a one, second", "", "a two", "", "a three", "a three, 2", "a three, 3",
                   "", "b one", "", "b two", "b two, 2", ""}));
  // New files get the compiler's lower-case extensions; the sources are kept.
  EXPECT_EQ(Directory(),
            (std::vector<std::string>{"Alpha.dta", "Alpha.idx", "Alpha.txt", "Beta.dta", "Beta.idx",
                                      "Beta.txt", "Gamma.dta", "Gamma.idx", "Gamma.txt"}));
  // Gamma is the current database.
  EXPECT_EQ(program->run.DatabaseName, ".\\Gamma");
  EXPECT_EQ(program->run.DatabaseBase, "Gamma");
  EXPECT_EQ(program->names.SourceFile, ".\\Gamma.txt");
  EXPECT_EQ(program->names.LineFile, ".\\Gamma.dta");
  EXPECT_EQ(program->names.IndexFile, ".\\Gamma.idx");
  EXPECT_EQ(program->run.CurrentRecord, 2);
  EXPECT_TRUE(ScreenShows("Saving Source in: Gamma.TXT"));
  EXPECT_TRUE(ScreenShows("ReWriting Record: 5"));
}

struct IntoSourceCase {
  const char* name;
  const char* keys;  // the pickers and the one question asked
  const char* destination;
  std::vector<Expected> records;
  std::vector<std::string> lines;
  const char* question_row;  // the answered row
};

class MergeIntoASource : public MergeTest, public ::testing::WithParamInterface<IntoSourceCase> {};

TEST_P(MergeIntoASource, AppendsOnlyTheOtherSource) {
  const IntoSourceCase& c = GetParam();
  Merge(c.keys);
  const std::string destination = c.destination;
  ExpectRecords(destination + ".idx", c.records);
  EXPECT_EQ(LineTexts(destination + ".dta"), c.lines);
  EXPECT_EQ(program->run.DatabaseBase, c.destination);
  EXPECT_TRUE(ScreenShows(c.question_row)) << screen().ToString();
  EXPECT_TRUE(scratch.Exists("Alpha.txt") && scratch.Exists("Beta.txt"));
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeIntoASource,
                         ::testing::Values(
                             // C is A: A's question is answered No without a key; B's is asked.
                             IntoSourceCase{
                                 "CIsA",
                                 "<Enter><Down><Enter><Enter>n",
                                 "Alpha",
                                 {{0, 2, 4}, {2, 1, 0}, {3, 3, 9}, {6, 1, 7}, {7, 2, 1}},
                                 {"a one", "a one, second", "a two", "a three", "a three, 2",
                                  "a three, 3", "b one", "b two", "b two, 2"},
                                 "Destroy contents of A when completed?  No\n"
                                 "    Destroy contents of B when completed?  No"},
                             // C is B: A's taglines follow B's.
                             IntoSourceCase{"CIsB",
                                            "<Enter><Down><Enter><Down><Enter><Enter>",
                                            "Beta",
                                            {{0, 1, 7}, {1, 2, 1}, {3, 2, 4}, {5, 1, 0}, {6, 3, 9}},
                                            {"b one", "b two", "b two, 2", "a one", "a one, second",
                                             "a two", "a three", "a three, 2", "a three, 3"},
                                            "Destroy contents of B when completed?  No"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MergeTest, ADestinationOfOneTwoLineTaglineGetsTheCopiedLinesFromLine2) {
  MakeDatabase("Dest", {{{"d one", "d one, 2"}, 5}});
  // The list: Alpha, Beta, Dest.
  Merge("<Enter><Down><Enter><Down><Down><Enter>nn");
  ExpectRecords("Dest.idx", {{0, 2, 5}, {2, 2, 4}, {4, 1, 0}, {5, 3, 9}, {8, 1, 7}, {9, 2, 1}});
  std::vector<std::string> lines{"d one", "d one, 2"};
  lines.insert(lines.end(), alpha_lines.begin(), alpha_lines.end());
  lines.insert(lines.end(), beta_lines.begin(), beta_lines.end());
  EXPECT_EQ(LineTexts("Dest.dta"), lines);
}

TEST_F(MergeTest, RecordsWithoutLinesAndTaglinesOf150LinesAreCopiedWhole) {
  MakeDatabase("Beta", {{{}, 3}, {Numbered("long", 150), 8}, {{}, 2}, {{"after"}, 1}});
  Merge("<Enter><Down><Enter>" + Typed("Alpha", "Gamma") + "nn");
  ExpectRecords(
      "Gamma.idx",
      {{0, 2, 4}, {2, 1, 0}, {3, 3, 9}, {6, 0, 3}, {6, 150, 8}, {156, 0, 2}, {156, 1, 1}});
  std::vector<std::string> lines = alpha_lines;
  for (const std::string& line : Numbered("long", 150)) lines.push_back(line);
  lines.push_back("after");
  EXPECT_EQ(LineTexts("Gamma.dta"), lines);
  std::string text = scratch.ReadFile("Gamma.txt");
  EXPECT_NE(text.find("\r\n\r\nlong 0\r\n"), std::string::npos);
  EXPECT_NE(text.find("long 149\r\n\r\n\r\nafter\r\n\r\n"), std::string::npos);
}

// Lines move in chunks of thousands: a tagline longer than a chunk, and taglines whose lines do
// not follow one another in the source, are still each copied whole and in index order.
TEST_F(MergeTest, LongTaglinesAndScatteredLinesAreCopiedWhole) {
  const std::vector<std::string> huge = Numbered("huge", 20000);
  std::vector<std::string> lines{"b second"};  // record 1's line comes first in the file
  lines.insert(lines.end(), huge.begin(), huge.end());
  lines.push_back("b first");
  WriteLineFile(files, "Beta.dta", lines);
  IndexRecord first, second, third;
  first.FirstLine = 20001;
  first.LineCount = 1;
  first.UseCount = 1;
  second.FirstLine = 0;
  second.LineCount = 1;
  second.UseCount = 2;
  third.FirstLine = 1;
  third.LineCount = 20000;
  third.UseCount = 3;
  WriteIndexFile(files, "Beta.idx", {first, second, third});
  ASSERT_TRUE(files.Delete("Beta.txt"));
  Merge("<Enter><Down><Enter>" + Typed("Alpha", "Gamma") + "nn");
  ExpectRecords("Gamma.idx",
                {{0, 2, 4}, {2, 1, 0}, {3, 3, 9}, {6, 1, 1}, {7, 1, 2}, {8, 20000, 3}});
  std::vector<std::string> expected = alpha_lines;
  expected.push_back("b first");
  expected.push_back("b second");
  expected.insert(expected.end(), huge.begin(), huge.end());
  EXPECT_EQ(LineTexts("Gamma.dta"), expected);
  const std::string text = scratch.ReadFile("Gamma.txt");
  EXPECT_NE(text.find("\r\n\r\nb first\r\n\r\nb second\r\n\r\nhuge 0\r\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("huge 19999\r\n\r\n"));
}

// The destination's line file is read once, in windows of thousands of lines, and copied as it
// was read: taglines ahead of the window, behind it, across its end, longer than a chunk, sharing
// lines or naming none each get their own lines in the text, and every line up to the last one a
// tagline uses keeps its place and its bytes (what follows an unused line's text included).
TEST_F(MergeTest, ADestinationsLinesKeepTheirPlacesWhereverItsTaglinesLie) {
  constexpr int kLines = 120000;
  std::string old_lines;
  for (int i = 0; i < kLines + 3; ++i) old_lines += LineBytes("d " + std::to_string(i));
  for (int unused : {5, 50000, 99990, 119999}) {
    old_lines[static_cast<size_t>(unused) * kLineRecordSize + 70] = 'X';
  }
  scratch.WriteFile("Dest.dta", old_lines);
  const std::vector<std::pair<int32_t, int16_t>> taglines = {
      {40000, 3},      // ahead of the first window
      {10, 2},         // behind it
      {65530, 10},     // across a window's end
      {40001, 1},      // lines another tagline uses
      {0, 0},          // no lines
      {99999, 20000},  // longer than a chunk, with the last line used (119998)
      {20000, 5},      // behind the window again
  };
  std::vector<IndexRecord> records;
  for (const auto& [first, count] : taglines) {
    IndexRecord record;
    record.FirstLine = first;
    record.LineCount = count;
    record.UseCount = first % 7;
    records.push_back(record);
  }
  WriteIndexFile(files, "Dest.idx", records);
  Merge("<Enter><Down><Enter><Down><Down><Enter>nn");

  const std::string merged = scratch.ReadFile("Dest.dta");
  constexpr size_t kUsed = 119999;
  ASSERT_EQ(merged.size(), (kUsed + alpha_lines.size() + beta_lines.size()) * kLineRecordSize);
  EXPECT_TRUE(merged.substr(0, kUsed * kLineRecordSize) ==
              old_lines.substr(0, kUsed * kLineRecordSize));
  std::vector<Expected> expected;
  for (const IndexRecord& record : records) {
    expected.push_back({record.FirstLine, record.LineCount, record.UseCount});
  }
  for (const Expected& e :
       std::vector<Expected>{{0, 2, 4}, {2, 1, 0}, {3, 3, 9}, {6, 1, 7}, {7, 2, 1}}) {
    expected.push_back({e.first + static_cast<int32_t>(kUsed), e.count, e.uses});
  }
  ExpectRecords("Dest.idx", expected);
  std::string text;
  for (const auto& [first, count] : taglines) {
    for (int i = first; i < first + count; ++i) text += "d " + std::to_string(i) + "\r\n";
    text += "\r\n";
  }
  text +=
      "a one\r\na one, second\r\n\r\na two\r\n\r\na three\r\na three, 2\r\na three, 3\r\n\r\n"
      "b one\r\n\r\nb two\r\nb two, 2\r\n\r\n";
  EXPECT_TRUE(scratch.ReadFile("Dest.txt") == text);
}

// The merge writes C's source text in the pass of its copy; it is the text the export writes from
// the finished files, screen lines included.
TEST_F(MergeTest, TheSourceTextIsTheExportOfC) {
  MakeDatabase("Dest", {{{"d one", "", "d one, 3"}, 5}, {{}, 0}});
  MakeDatabase("Beta", {{{}, 3}, {Numbered("long", 150), 8}, {{"", "after"}, 1}});
  Merge("<Enter><Down><Enter><Down><Down><Enter>nn");
  const std::string merged = scratch.ReadFile("Dest.txt");
  const std::string screen_after = screen().ToString();
  EXPECT_NE(merged.find(std::string("d one\r\n\0\r\nd one, 3\r\n\r\n\r\n", 24)), std::string::npos);
  ASSERT_EQ(program->names.SourceFile, ".\\Dest.txt");
  ClearRows(screen(), 1, 25);
  ExportSource(*program);
  EXPECT_EQ(scratch.ReadFile("Dest.txt"), merged);
  EXPECT_EQ(Row(10), "                   Saving Source in: Dest.TXT");
  EXPECT_EQ(Row(12), "                   ReWriting Record: 8");
  EXPECT_NE(screen_after.find("Saving Source in: Dest.TXT"), std::string::npos);
  EXPECT_NE(screen_after.find("ReWriting Record: 8\n"), std::string::npos);
}

// C's new source text keeps the line ends of the text it replaces; a new C takes A's, CR LF when
// A has no text.
TEST_F(MergeTest, TheSourceTextKeepsTheLineEndsOfTheTextItReplaces) {
  const std::string into_gamma = "<Enter><Down><Enter>" + Typed("Alpha", "Gamma") + "nn";
  const std::string into_dest = "<Enter><Down><Enter><Down><Down><Enter>nn";
  const std::string into_alpha = "<Enter><Down><Enter><Enter>n";
  const struct {
    const char* name;
    std::string keys;
    const char* destination;
    std::map<std::string, const char*> texts;  // replaced before the merge; "" removes
    bool lf;
    size_t lines;
  } cases[] = {
      {"a new C takes A's LF", into_gamma, "Gamma", {{"Alpha", "a\nb\r\n"}}, true, 13},
      {"a new C takes A's CR LF", into_gamma, "Gamma", {{"Beta", "b\n"}}, false, 13},
      {"a new C, A without a text",
       into_gamma,
       "Gamma",
       {{"Alpha", ""}, {"Beta", "b\n"}},
       false,
       13},
      {"C's own LF", into_dest, "Dest", {{"Dest", "d\n"}}, true, 15},
      {"C's own CR LF before A's LF", into_dest, "Dest", {{"Alpha", "a\n"}}, false, 15},
      {"C's own CR before A's LF",
       into_dest,
       "Dest",
       {{"Dest", "d\r"}, {"Alpha", "a\n"}},
       false,
       15},
      {"C is A, of LF", into_alpha, "Alpha", {{"Alpha", "a\n"}}, true, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string name : {"Alpha", "Beta", "Dest", "Gamma"}) {
      for (const char* extension : {".txt", ".idx", ".dta"}) files.Delete(name + extension);
    }
    MakeDatabase("Alpha", {{{"a one", "a one, second"}}, {{"a two"}}, {{"a three", "a 3"}}});
    MakeDatabase("Beta", {{{"b one"}}, {{"b two", "b two, 2"}}});
    MakeDatabase("Dest", {{{"d one"}}});
    for (const auto& [base, text] : c.texts) {
      if (*text == '\0') {
        ASSERT_TRUE(files.Delete(base + ".txt"));
        continue;
      }
      scratch.WriteFile(base + ".txt", text);
      SetAge(base + ".txt", -20);
    }
    NewProgram();
    program->run.DatabaseName = ".\\Alpha";
    SplitDatabaseName(*program);
    NameDatabaseFiles(*program);
    Merge(c.keys);
    const std::string merged = scratch.ReadFile(std::string(c.destination) + ".txt");
    EXPECT_EQ(std::count(merged.begin(), merged.end(), '\n'), static_cast<ptrdiff_t>(c.lines));
    size_t crlf = 0;
    for (size_t at = merged.find("\r\n"); at != std::string::npos;
         at = merged.find("\r\n", at + 2)) {
      ++crlf;
    }
    EXPECT_EQ(std::count(merged.begin(), merged.end(), '\r'), static_cast<ptrdiff_t>(crlf));
    EXPECT_EQ(crlf, c.lf ? 0 : c.lines) << merged;
  }
}

// What follows the end mark (code 26) of a source text was never compiled: C's new text keeps
// what followed C's own mark, and what followed the mark of a database deleted with the merge,
// each byte for byte from its mark on, behind the taglines. A source that stays keeps its own.
TEST_F(MergeTest, TheSourceTextKeepsWhatFollowedTheEndMarks) {
  const std::string into_dest = "<Enter><Down><Enter><Down><Down><Enter>";
  const std::string dest_after =
      "\x1A"
      "Dest's hidden\r\n\r\n";
  const std::string alpha_after =
      "\x1A"
      "Alpha's\x1A hidden";
  const struct {
    const char* name;
    std::string keys;
    const char* destination;
    std::string after;  // what C's new text holds behind the taglines
  } cases[] = {
      {"into C, A and B kept", into_dest + "nn", "Dest", dest_after},
      {"into C, A deleted", into_dest + "yn", "Dest", dest_after + alpha_after},
      {"into a new C, A deleted", "<Enter><Down><Enter>" + Typed("Alpha", "Gamma") + "yn", "Gamma",
       alpha_after},
      {"into a new C, A kept", "<Enter><Down><Enter>" + Typed("Alpha", "Gamma") + "nn", "Gamma",
       ""},
      {"into A", "<Enter><Down><Enter><Enter>n", "Alpha", alpha_after},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string name : {"Alpha", "Beta", "Dest", "Gamma"}) {
      for (const char* extension : {".txt", ".idx", ".dta"}) files.Delete(name + extension);
    }
    MakeDatabase("Alpha", {{{"a one"}}, {{"a two"}}});
    MakeDatabase("Beta", {{{"b one"}}});
    MakeDatabase("Dest", {{{"d one"}}});
    scratch.WriteFile("Alpha.txt", Lines({"a one", "", "a two", ""}) + alpha_after);
    scratch.WriteFile("Dest.txt", Lines({"d one", ""}) + dest_after);
    for (const char* base : {"Alpha", "Dest"}) SetAge(std::string(base) + ".txt", -20);
    NewProgram();
    program->run.DatabaseName = ".\\Alpha";
    SplitDatabaseName(*program);
    NameDatabaseFiles(*program);
    Merge(c.keys);
    const std::string merged = scratch.ReadFile(std::string(c.destination) + ".txt");
    const size_t mark = std::min(merged.find('\x1A'), merged.size());
    EXPECT_TRUE(merged.substr(mark) == c.after) << merged;
    // In front of it, the export of C.
    const std::string taglines = merged.substr(0, mark);
    ExportSource(*program);
    EXPECT_TRUE(scratch.ReadFile(std::string(c.destination) + ".txt") == taglines + c.after);
  }
}

// Lines past a tagline's text are blanks in the copy, whatever the source held there. A CR or a
// code 26 there is no damage: it is not part of the line.
TEST_F(MergeTest, CopiedLinesArePaddedWithBlanks) {
  const struct {
    char after_text, last;
    const char* destination;
  } cases[] = {{'X', '\x01', "Gamma"}, {'\r', '\x1a', "Delta"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    std::string lines = LineBytes("b one") + LineBytes("b two") + LineBytes("b two, 2");
    lines[1 + 5] = c.after_text;  // the first character past "b one"
    lines[81 + 80] = c.last;      // the last character of a record
    scratch.WriteFile("Beta.dta", lines);
    SetAge("Beta.dta", -10);
    NewProgram();
    program->run.DatabaseName = ".\\Alpha";
    Merge("<Enter><Down><Enter>" + Typed("Alpha", c.destination) + "nn");
    // Checks every record's padding.
    EXPECT_EQ(LineTexts(std::string(c.destination) + ".dta").size(), 9u);
  }
}

struct RefusalCase {
  const char* name;
  const char* keys;
};

class MergeRefusesEqualSources : public MergeTest,
                                 public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MergeRefusesEqualSources, WithTheMessageAndTheTone) {
  std::vector<std::string> before = Directory();
  std::string alpha = scratch.ReadFile("Alpha.idx");
  Merge(GetParam().keys);
  EXPECT_EQ(Row(18), "      ERROR: Cannot merge filebase with itself!");
  ASSERT_EQ(console.Tones().size(), 1u);
  EXPECT_EQ(console.Tones()[0].hertz, 220);
  EXPECT_EQ(console.Tones()[0].duration_ms, 500);
  EXPECT_EQ(program->run.DatabaseName, ".\\Alpha");
  EXPECT_EQ(program->run.DatabaseBase, "Alpha");
  EXPECT_EQ(Directory(), before);
  EXPECT_EQ(scratch.ReadFile("Alpha.idx"), alpha);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeRefusesEqualSources,
    ::testing::Values(RefusalCase{"TheSameEntryTwice", "<Down><Enter><Down><Enter>"},
                      // Typed in small letters, then chosen from the list as "Beta".
                      RefusalCase{"TypedInOtherCase",
                                  "<BS><BS><BS><BS><BS>BETA<Enter><Down><Enter>"}),
    [](const auto& info) { return std::string(info.param.name); });

class MergeEscInAPicker : public MergeTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MergeEscInAPicker, ChangesNothing) {
  std::vector<std::string> before = Directory();
  std::string alpha = scratch.ReadFile("Alpha.idx") + scratch.ReadFile("Alpha.dta");
  std::string beta = scratch.ReadFile("Beta.idx") + scratch.ReadFile("Beta.dta");
  program->run.CurrentRecord = 2;
  Merge(GetParam());
  EXPECT_EQ(Directory(), before);
  EXPECT_EQ(scratch.ReadFile("Alpha.idx") + scratch.ReadFile("Alpha.dta"), alpha);
  EXPECT_EQ(scratch.ReadFile("Beta.idx") + scratch.ReadFile("Beta.dta"), beta);
  EXPECT_EQ(program->run.DatabaseName, ".\\Alpha");
  EXPECT_EQ(program->run.DatabaseBase, "Alpha");
  EXPECT_EQ(program->names.IndexFile, ".\\Alpha.idx");
  EXPECT_EQ(program->run.CurrentRecord, 2);
  EXPECT_TRUE(console.Tones().empty());
}

INSTANTIATE_TEST_SUITE_P(Pickers, MergeEscInAPicker,
                         ::testing::Values("<Esc>", "<Enter><Down>Zed<Esc>",
                                           "<Enter><Down><Enter><Down><Esc>"));

// The lists show the first 8 characters of a name, but each picker opens a longer name whole:
// Cookies_2020 is not taken for Cookies_, listed before it and shown the same, nor Aphorisms for
// an Aphorism.
TEST_F(MergeTest, ALongNameOpensTheWholeName) {
  MakeDatabase("Cookies_", {{{"c short"}, 1}});
  MakeDatabase("Cookies_2020", {{{"c long one"}, 2}, {{"c long two"}, 3}});
  MakeDatabase("Aphorisms", {{{"wise words"}, 6}});
  const std::string cookies = scratch.ReadFile("Cookies_.idx") + scratch.ReadFile("Cookies_.dta");
  // The list: Alpha, Aphorisms, Beta, Cookies_, Cookies_2020. A is Cookies_2020 (destroyed), B
  // Beta, C Aphorisms.
  Merge("<Down><Down><Down><Down><Enter><Down><Down><Enter><Down><Enter>yn");
  EXPECT_TRUE(ScreenShows("Source File A: Cookies_2020")) << screen().ToString();
  ExpectRecords("Aphorisms.idx", {{0, 1, 6}, {1, 1, 2}, {2, 1, 3}, {3, 1, 7}, {4, 2, 1}});
  EXPECT_EQ(LineTexts("Aphorisms.dta"),
            (std::vector<std::string>{"wise words", "c long one", "c long two", "b one", "b two",
                                      "b two, 2"}));
  EXPECT_EQ(scratch.ReadFile("Aphorisms.txt"),
            Lines({"wise words", "", "c long one", "", "c long two", "", "b one", "", "b two",
                   "b two, 2", ""}));
  EXPECT_EQ(program->run.DatabaseName, ".\\Aphorisms");
  EXPECT_EQ(program->names.IndexFile, ".\\Aphorisms.idx");
  // A destroyed by its whole name; the database its first 8 characters name is kept.
  EXPECT_FALSE(scratch.Exists("Cookies_2020.idx") || scratch.Exists("Cookies_2020.dta") ||
               scratch.Exists("Cookies_2020.txt"));
  EXPECT_EQ(scratch.ReadFile("Cookies_.idx") + scratch.ReadFile("Cookies_.dta"), cookies);
  EXPECT_FALSE(scratch.Exists("Aphorism.idx") || scratch.Exists("Aphorism.txt"));
}

// The menu's item 4 runs the merge; afterwards the title names C.
TEST_F(MergeTest, MenuItem4MakesCTheCurrentDatabase) {
  console.AddScript("<Down><Down><Down><Enter><Enter><Down><Enter>" + Typed("Alpha", "Gamma") +
                    "nn");
  EXPECT_THROW(RunDatabaseMenu(*program), ScriptExhausted);
  EXPECT_EQ(Row(3), "Current Database:    Gamma        Current Path: .\\");
  EXPECT_EQ(Row(17), "                   *** < Merge separate DataBases    > **");
  EXPECT_EQ(Records("Gamma.idx").size(), 5u);
}

TEST_F(MergeTest, EscInThePickerLeavesTheTitleAsItWas) {
  console.AddScript("<Down><Down><Down><Enter><Esc>");
  EXPECT_THROW(RunDatabaseMenu(*program), ScriptExhausted);
  EXPECT_EQ(Row(3), "Current Database:    Alpha        Current Path: .\\");
  EXPECT_EQ(Row(14), "                   ***   Edit/View the current DBase   **");
}

struct DestroyCase {
  const char* name;
  const char* answers;
  bool a_gone, b_gone;
};

class MergeDestroys : public MergeTest, public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(MergeDestroys, TheSourcesAnsweredYes) {
  const DestroyCase& c = GetParam();
  Merge("<Enter><Down><Enter>" + Typed("Alpha", "Gamma") + c.answers);
  for (const char* ext : {".txt", ".idx", ".dta"}) {
    EXPECT_EQ(scratch.Exists(std::string("Alpha") + ext), !c.a_gone) << ext;
    EXPECT_EQ(scratch.Exists(std::string("Beta") + ext), !c.b_gone) << ext;
  }
  EXPECT_EQ(Row(14),
            std::string("    Destroy contents of A when completed?  ") + (c.a_gone ? "Yes" : "No"));
  EXPECT_EQ(Row(15),
            std::string("    Destroy contents of B when completed?  ") + (c.b_gone ? "Yes" : "No"));
  EXPECT_EQ(Records("Gamma.idx").size(), 5u);
  EXPECT_EQ(program->run.DatabaseBase, "Gamma");
}

INSTANTIATE_TEST_SUITE_P(Answers, MergeDestroys,
                         ::testing::Values(DestroyCase{"YesAndEnter", "Y<Enter>", true, false},
                                           DestroyCase{"EnterAndSmallY", "<Enter>y", false, true},
                                           DestroyCase{"BothYes", "yY", true, true},
                                           // Other keys, an extended key whose scan code reads as
                                           // "N" among them, are no answer.
                                           DestroyCase{"OtherKeysIgnored", "q<0>N<Esc>Yz<Down>n",
                                                       true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MergeTest, ADestroyedSourceWithoutASourceTextIsDeletedAsFarAsItExists) {
  ASSERT_TRUE(files.Delete("Beta.txt"));
  Merge("<Enter><Down><Enter>" + Typed("Alpha", "Gamma") + "yy");
  EXPECT_FALSE(scratch.Exists("Beta.idx"));
  EXPECT_FALSE(scratch.Exists("Beta.dta"));
  EXPECT_FALSE(scratch.Exists("Alpha.idx"));
  EXPECT_EQ(program->run.DatabaseBase, "Gamma");
  EXPECT_EQ(Records("Gamma.idx").size(), 5u);
}

TEST_F(MergeTest, AFileThatCannotBeDeletedEndsTheRunAfterCIsComplete) {
  files.SetFaultPlan({FaultKind::kDelete, 2});  // Alpha's index
  console.AddScript("<Enter><Down><Enter>" + Typed("Alpha", "Gamma") + "yy");
  try {
    MergeDatabases(*program);
    FAIL() << "a file that could not be deleted passed unnoticed";
  } catch (const IoError& error) {
    EXPECT_EQ(error.operation(), "delete");
    EXPECT_EQ(error.file(), ".\\Alpha.idx");
  }
  EXPECT_FALSE(scratch.Exists("Alpha.txt"));
  EXPECT_TRUE(scratch.Exists("Alpha.idx") && scratch.Exists("Beta.txt"));
  EXPECT_EQ(Records("Gamma.idx").size(), 5u);
  EXPECT_EQ(scratch.ReadFile("Gamma.txt").substr(0, 7), "a one\r\n");
}

TEST_F(MergeTest, ExistingFilesAreFoundWhateverTheCaseOfTheirNames) {
  std::filesystem::rename(scratch.path() / "Beta.idx", scratch.path() / "BETA.IDX");
  std::filesystem::rename(scratch.path() / "Beta.dta", scratch.path() / "beta.DTA");
  std::filesystem::rename(scratch.path() / "Beta.txt", scratch.path() / "Beta.TXT");
  // C is B, typed in small letters; then B is destroyed in another merge.
  Merge("<Enter><Down><Enter>" + Typed("Alpha", "beta") + "n");
  EXPECT_EQ(Directory(), (std::vector<std::string>{"Alpha.dta", "Alpha.idx", "Alpha.txt",
                                                   "BETA.IDX", "Beta.TXT", "beta.DTA"}));
  EXPECT_EQ(Records("BETA.IDX").size(), 5u);
  EXPECT_EQ(LineTexts("beta.DTA").size(), 9u);
  EXPECT_EQ(scratch.ReadFile("Beta.TXT").substr(0, 7), "b one\r\n");

  NewProgram();
  program->run.DatabaseName = ".\\Alpha";
  Merge("<Down><Enter><Up><Enter>" + Typed("Alpha", "Gamma") + "yy");
  EXPECT_EQ(Directory(), (std::vector<std::string>{"Gamma.dta", "Gamma.idx", "Gamma.txt"}));
  EXPECT_EQ(Records("Gamma.idx").size(), 8u);  // Beta's five, then Alpha's three
}

// Each database is brought up to date as every reader of one is: a source text written after the
// compiled files is compiled first (use counts 0), and the merge copies what it says.
TEST_F(MergeTest, SourcesNewerThanTheirCompiledFilesAreCompiledFirst) {
  scratch.WriteFile("Beta.txt", Lines({"b edited", "", "b added"}));
  scratch.WriteFile("Gamma.txt", Lines({"g only in the source"}));  // never compiled
  Merge("<Enter><Down><Enter>" + Typed("Alpha", "Gamma") + "nn");
  EXPECT_TRUE(ScreenShows("Saving Source in: Gamma.TXT"));
  ExpectRecords("Gamma.idx", {{0, 1, 0}, {1, 2, 4}, {3, 1, 0}, {4, 3, 9}, {7, 1, 0}, {8, 1, 0}});
  EXPECT_EQ(
      LineTexts("Gamma.dta"),
      (std::vector<std::string>{"g only in the source", "a one", "a one, second", "a two",
                                "a three", "a three, 2", "a three, 3", "b edited", "b added"}));
  EXPECT_EQ(Records("Alpha.idx")[0].UseCount, 4);  // Alpha was fresh: not compiled
}

TEST_F(MergeTest, ASourceWithoutASourceTextIsUsedAsCompiled) {
  ASSERT_TRUE(files.Delete("Alpha.txt"));
  Merge("<Enter><Down><Enter>" + Typed("Alpha", "Gamma") + "nn");
  ExpectRecords("Gamma.idx", {{0, 2, 4}, {2, 1, 0}, {3, 3, 9}, {6, 1, 7}, {7, 2, 1}});
  EXPECT_FALSE(ScreenShows("Creating DataFile"));
}

// After the merge the next run's freshness check keeps C's files: the merged use counts and
// dates survive.
TEST_F(MergeTest, TheExportLeavesTheCompiledFilesFresh) {
  Merge("<Enter><Down><Enter>" + Typed("Alpha", "Gamma") + "nn");
  std::string index = scratch.ReadFile("Gamma.idx");
  NewProgram();
  program->run.DatabaseName = ".\\Gamma";
  SplitDatabaseName(*program);
  NameDatabaseFiles(*program);
  EXPECT_FALSE(SourceIsNewer(*program));
  PickTagline(*program);
  EXPECT_EQ(scratch.ReadFile("Gamma.idx"), index);
  EXPECT_EQ(Records("Gamma.idx")[2].UseCount, 9);
}

TEST_F(MergeTest, CurrentRecordIsKeptWithinC) {
  ASSERT_TRUE(files.Delete("Alpha.idx"));
  ASSERT_TRUE(files.Delete("Alpha.dta"));
  ASSERT_TRUE(files.Delete("Alpha.txt"));
  MakeDatabase("Alpha", {});
  MakeDatabase("Empty", {});
  program->run.CurrentRecord = 7;
  // The list: Alpha, Beta, Empty. Empty into a new Gamma: nothing.
  Merge("<Enter><Down><Down><Enter>" + Typed("Alpha", "Gamma") + "nn");
  EXPECT_EQ(program->run.CurrentRecord, 0);
  EXPECT_EQ(scratch.ReadFile("Gamma.idx"), "");
  EXPECT_EQ(scratch.ReadFile("Gamma.txt"), "");

  program->run.CurrentRecord = 7;
  Merge("<Enter><Down><Enter>" + Typed("Alpha", "Delta") + "nn");  // Beta's two
  EXPECT_EQ(program->run.CurrentRecord, 1);
}

// A whole run: the merge from the menu makes C current, and the tagline put out at the end of the
// run is C's (both sources destroyed, so no other database could give it).
TEST_F(MergeTest, TheTaglineOfTheRunComesFromC) {
  scratch.WriteFile("GOLDED.MSG", Lines({"Hello Ann,", "", "--- GoldED 2.50", " * Origin: Here"}));
  // Alpha has three taglines; Beta two: CurrentRecord is drawn from Alpha's three.
  console.AddScript("<Down><Down><Down><Enter><Enter><Down><Enter>" + Typed("Alpha", "Gamma") +
                    "yy<Idle 1><Esc>");
  EXPECT_EQ(Run({"/FAlpha"}), 0);
  EXPECT_FALSE(scratch.Exists("Alpha.idx") || scratch.Exists("Beta.idx"));
  std::vector<IndexRecord> records = Records("Gamma.idx");
  ASSERT_EQ(records.size(), 5u);
  const std::vector<int32_t> merged_uses{4, 0, 9, 7, 1};
  int raised = -1;
  for (int i = 0; i < 5; ++i) {
    if (records[i].UseCount == merged_uses[i] + 1) {
      raised = i;
    } else {
      EXPECT_EQ(records[i].UseCount, merged_uses[i]) << i;
    }
  }
  ASSERT_GE(raised, 0) << "no use count of Gamma was raised";
  EXPECT_LT(raised, 3);  // drawn among Alpha's three before the merge
  const std::string message = scratch.ReadFile("GOLDED.MSG");
  const std::vector<std::string> lines = LineTexts("Gamma.dta");
  EXPECT_NE(message.find(lines[records[raised].FirstLine]), std::string::npos) << message;
}

// The copy on its own appends one database's taglines to another's compiled files and leaves the
// source texts alone.
TEST_F(MergeTest, CopyTaglinesAppendsToTheCompiledFiles) {
  const std::string text = scratch.ReadFile("Alpha.txt");
  CopyTaglines(*program, ".\\Beta", ".\\Alpha");
  ExpectRecords("Alpha.idx", {{0, 2, 4}, {2, 1, 0}, {3, 3, 9}, {6, 1, 7}, {7, 2, 1}});
  EXPECT_EQ(LineTexts("Alpha.dta").size(), 9u);
  EXPECT_EQ(scratch.ReadFile("Alpha.txt"), text);
  CopyTaglines(*program, ".\\Beta", ".\\Fresh");
  ExpectRecords("Fresh.idx", {{0, 1, 7}, {1, 2, 1}});
  EXPECT_FALSE(scratch.Exists("Fresh.txt"));
}

// A missing source is FatalError(kSourceFileNotFound) and a destination line file missing beside
// its index FatalError(kDatabaseFileNotFound), both before anything is written.
TEST_F(MergeTest, MissingFilesEndTheRunWithCUntouched) {
  struct Case {
    std::vector<std::string> remove;
    const char* message;
  };
  MakeDatabase("Dest", {{{"d one"}, 5}}, /*source=*/false);
  const Case cases[] = {
      // B without compiled files or a source text to compile them from.
      {{"Beta.dta", "Beta.txt"}, "Source file not found"},
      // C's index without its line file, and no source text.
      {{"Dest.dta"}, "Database file not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remove.front());
    std::vector<std::string> saved;
    for (const std::string& name : c.remove) saved.push_back(scratch.ReadFile(name));
    std::string dest = scratch.ReadFile("Dest.idx");
    for (const std::string& name : c.remove) ASSERT_TRUE(files.Delete(name));
    NewProgram();
    program->run.DatabaseName = ".\\Alpha";
    ClearRows(screen(), 1, 25);
    console.AddScript("<Enter><Down><Enter><Down><Down><Enter>nn");
    try {
      MergeDatabases(*program);
      ADD_FAILURE() << "merged without " << c.remove.front();
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 9);
    }
    EXPECT_EQ(console.KeysLeft(), 0u);
    EXPECT_TRUE(ScreenShows(c.message)) << screen().ToString();
    EXPECT_EQ(scratch.ReadFile("Dest.idx"), dest);
    EXPECT_FALSE(scratch.Exists("Dest.txt"));
    for (size_t i = 0; i < c.remove.size(); ++i) {
      scratch.WriteFile(c.remove[i], saved[i]);
      SetAge(c.remove[i], c.remove[i].ends_with(".txt") ? -20 : -10);
    }
  }
}

// Damaged sources and destinations are refused as the record reader refuses them, with the
// input/output report, before C is touched: A, B and C stay byte for byte as they were, and no
// unfinished copy is left beside them.
struct DamageCase {
  const char* name;
  std::function<void(const ScratchDirectory&)> damage;  // applied over Alpha, Beta and Dest
  const char* destination;                              // Dest, or a new Gamma
  int code;
  const char* operation;
  const char* file;
  const char* cause;
  int64_t line = -1;  // the damaged line record, which the reader refuses with the same report
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class MergeRefusesDamage : public MergeTest, public ::testing::WithParamInterface<DamageCase> {
 protected:
  // Every file of the directory, unfinished copies included, with its bytes.
  std::map<std::string, std::string> Contents() {
    std::map<std::string, std::string> contents;
    for (const std::string& name : Directory()) contents[name] = scratch.ReadFile(name);
    return contents;
  }
};

TEST_P(MergeRefusesDamage, LeavingAAndBAndCAsTheyWere) {
  const DamageCase& c = GetParam();
  MakeDatabase("Dest", {{{"d one", "d one, 2"}, 5}});
  c.damage(scratch);
  const std::map<std::string, std::string> before = Contents();
  const std::string destination = c.destination;
  console.AddScript(destination == "Dest"
                        ? "<Enter><Down><Enter><Down><Down><Enter>nn"
                        : "<Enter><Down><Enter>" + Typed("Alpha", "Gamma") + "nn");
  try {
    MergeDatabases(*program);
    ADD_FAILURE() << "merged";
  } catch (const IoError& error) {
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(error.operation(), c.operation);
    EXPECT_EQ(error.file(), c.file);
    EXPECT_EQ(error.cause(), c.cause);
    if (c.line >= 0) {
      RecordFile lines(files.Open(c.file, OpenMode::kRead), kLineRecordSize);
      lines.Seek(c.line);
      try {
        lines.ReadLine();
        ADD_FAILURE() << "the reader takes the line";
      } catch (const IoError& read) {
        EXPECT_EQ(error.Report(), read.Report());
      }
    }
  }
  EXPECT_EQ(console.KeysLeft(), 0u);
  EXPECT_TRUE(Contents() == before) << "a file changed, or a copy stayed behind";
  EXPECT_FALSE(scratch.Exists("Gamma.idx") || scratch.Exists("Gamma.dta") ||
               scratch.Exists("Gamma.txt"));
}

// A line file of `texts`, the length byte of record `record` set to `length` when that is not -1.
std::function<void(const ScratchDirectory&)> DamagedLine(const std::string& file,
                                                         const std::vector<std::string>& texts,
                                                         size_t record, int length = -1) {
  return [=](const ScratchDirectory& scratch) {
    std::string bytes;
    for (size_t i = 0; i < texts.size(); ++i) {
      bytes += LineBytes(texts[i], i == record ? length : -1);
    }
    scratch.WriteFile(file, bytes);
  };
}

// A tagline of Beta, or of Dest, names lines 1 to 5 of a line file of 3.
std::function<void(const ScratchDirectory&)> LinesPastTheEnd(const std::string& index) {
  return [=](const ScratchDirectory& scratch) {
    scratch.WriteFile(index, IndexBytes(0, 1) + IndexBytes(1, 5));
    scratch.WriteFile(index.substr(0, index.size() - 4) + ".dta",
                      LineBytes("one") + LineBytes("two") + LineBytes("three"));
  };
}

// Alpha's 65,538 taglines each name the same 32,767 lines: 2,147,483,646 lines, and Beta's 3 take
// the new C past 2,147,483,647, the last FirstLine.
void TooManyLines(const ScratchDirectory& scratch) {
  const std::string tagline = IndexBytes(0, 32767);
  std::string index;
  index.reserve(65538 * tagline.size());
  for (int i = 0; i < 65538; ++i) index += tagline;
  const std::string line = LineBytes("over and over");
  std::string lines;
  lines.reserve(32767 * line.size());
  for (int i = 0; i < 32767; ++i) lines += line;
  scratch.WriteFile("Alpha.idx", index);
  scratch.WriteFile("Alpha.dta", lines);
}

const std::string kEighty(80, 'e');

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeRefusesDamage,
    ::testing::Values(
        DamageCase{"LineOf81Characters",
                   DamagedLine("Beta.dta", {"b one", "b two", "b two, 2"}, 1, 81), "Dest",
                   kIoReadPastEnd, "read", ".\\Beta.dta",
                   "damaged file: line record 1 is 81 characters long", 1},
        DamageCase{"LineOf255Characters",
                   DamagedLine("Beta.dta", {"b one", "b two", "b two, 2"}, 2, 255), "Dest",
                   kIoReadPastEnd, "read", ".\\Beta.dta",
                   "damaged file: line record 2 is 255 characters long", 2},
        DamageCase{"LineHoldingACR", DamagedLine("Beta.dta", {"b one", "b two", "b\rtwo, 2"}, 2),
                   "Dest", kIoReadPastEnd, "read", ".\\Beta.dta",
                   "damaged file: line record 2 holds a CR", 2},
        // The 80th character, the last a line has.
        DamageCase{
            "LineEndingInACode26",
            DamagedLine("Beta.dta", {kEighty.substr(0, 79) + "\x1a", "b two", "b two, 2"}, 0),
            "Dest", kIoReadPastEnd, "read", ".\\Beta.dta",
            "damaged file: line record 0 holds a code 26", 0},
        // The first of the two names the damage.
        DamageCase{
            "LineHoldingACode26ThenACR",
            DamagedLine("Alpha.dta",
                        {"a one", "a one, second", "a two", "\x1a\r", "a three, 2", "a three, 3"},
                        3),
            "Gamma", kIoReadPastEnd, "read", ".\\Alpha.dta",
            "damaged file: line record 3 holds a code 26", 3},
        // C's own taglines are read for its source text.
        DamageCase{"DestinationLineHoldingACR", DamagedLine("Dest.dta", {"d one", "\rd one, 2"}, 1),
                   "Dest", kIoReadPastEnd, "read", ".\\Dest.dta",
                   "damaged file: line record 1 holds a CR", 1},
        DamageCase{"SourceLinesPastTheEnd", LinesPastTheEnd("Beta.idx"), "Dest", kIoReadPastEnd,
                   "merge", ".\\Beta.dta",
                   "tagline 2 names lines 1 to 5 but the line file holds 3 lines; the destination "
                   "was left as it was"},
        DamageCase{"DestinationLinesPastTheEnd", LinesPastTheEnd("Dest.idx"), "Dest",
                   kIoReadPastEnd, "merge", ".\\Dest.dta",
                   "tagline 2 names lines 1 to 5 but the line file holds 3 lines; the destination "
                   "was left as it was"},
        DamageCase{"MoreLinesThanCCanNumber", TooManyLines, "Gamma", kIoWriteFailed, "merge",
                   ".\\Gamma.dta",
                   "more lines than a line file can number; the destination was left as it was"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MergeTest, ADestinationIndexThatCannotBeReadIsNotTakenForANewOne) {
  MakeDatabase("Dest", {{{"d one"}, 5}});
  std::string dest = scratch.ReadFile("Dest.idx") + scratch.ReadFile("Dest.dta");
  // The copy opens Alpha's index, Alpha's lines, then Dest's index: the third open fails.
  files.SetFaultPlan({FaultKind::kOpen, 3, false, EACCES});
  console.AddScript("<Enter><Down><Enter><Down><Down><Enter>nn");
  try {
    MergeDatabases(*program);
    FAIL() << "an unreadable destination was merged into";
  } catch (const IoError& error) {
    EXPECT_EQ(error.file(), ".\\Dest.idx");
  }
  EXPECT_EQ(scratch.ReadFile("Dest.idx") + scratch.ReadFile("Dest.dta"), dest);
}

// A failure at any operation leaves C as it was or complete, and the sources in place unless C is
// complete and its source text written.
TEST_F(MergeTest, AFailureAnywhereLeavesCAsItWasOrComplete) {
  MakeDatabase("Dest", {{{"d one", "d one, 2"}, 5}});
  const std::string old_index = scratch.ReadFile("Dest.idx");
  const std::string old_c = old_index + scratch.ReadFile("Dest.dta");
  const std::string old_text = scratch.ReadFile("Dest.txt");
  const std::string keys = "<Enter><Down><Enter><Down><Down><Enter>yy";
  auto reset = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
      std::filesystem::remove(entry.path());
    }
    MakeDatabase("Alpha", {{{"a one", "a one, second"}, 4},
                           {{"a two"}, 0},
                           {{"a three", "a three, 2", "a three, 3"}, 9}});
    MakeDatabase("Beta", {{{"b one"}, 7}, {{"b two", "b two, 2"}, 1}});
    MakeDatabase("Dest", {{{"d one", "d one, 2"}, 5}});
    NewProgram();
    program->run.DatabaseName = ".\\Alpha";
  };
  // The merge without a fault, for the complete result.
  reset();
  Merge(keys);
  const size_t complete_index_size = scratch.ReadFile("Dest.idx").size();
  const std::string complete_c = scratch.ReadFile("Dest.idx") + scratch.ReadFile("Dest.dta");
  // The old lines keep their places in the new line file.
  ASSERT_EQ(complete_c.substr(complete_index_size, old_c.size() - old_index.size()),
            old_c.substr(old_index.size()));
  const std::string complete_text = scratch.ReadFile("Dest.txt");
  ASSERT_NE(complete_c, old_c);
  int walked = 0;
  for (FaultKind kind : {FaultKind::kOpen, FaultKind::kRead, FaultKind::kWrite, FaultKind::kRename,
                         FaultKind::kClose, FaultKind::kDelete}) {
    for (int n = 1;; ++n) {
      reset();
      files.SetFaultPlan({kind, n});
      console.AddScript(keys);
      bool failed = false;
      try {
        MergeDatabases(*program);
      } catch (const IoError&) {
        failed = true;
      } catch (const ProgramEnd&) {
        failed = true;
      }
      while (console.KeysLeft() > 0) console.ReadKey();
      const int done = files.OperationCount(kind);
      files.SetFaultPlan({});
      SCOPED_TRACE("fault " + std::to_string(static_cast<int>(kind)) + " at " + std::to_string(n));
      const std::string index = scratch.ReadFile("Dest.idx"), lines = scratch.ReadFile("Dest.dta");
      const std::string c = index + lines;
      // Between the two renames the old index stands beside the new line file, whose first lines
      // are the old ones: C's taglines exactly as they were.
      const bool old_beside_new =
          index == old_index && lines == complete_c.substr(complete_index_size);
      EXPECT_TRUE(c == old_c || c == complete_c || old_beside_new)
          << index.size() << " " << lines.size();
      const bool sources_touched = !scratch.Exists("Alpha.txt") || !scratch.Exists("Beta.dta");
      if (sources_touched) {
        EXPECT_EQ(c, complete_c);
        EXPECT_EQ(scratch.ReadFile("Dest.txt"), complete_text);
      } else {
        const std::string text = scratch.ReadFile("Dest.txt");
        EXPECT_TRUE(text == old_text || text == complete_text);
      }
      if (!failed) {
        EXPECT_EQ(c, complete_c);
      }
      // A complete text never stands newer than the compiled files: the next run keeps them.
      if (scratch.ReadFile("Dest.txt") == complete_text) {
        const auto text_time = std::filesystem::last_write_time(scratch.path() / "Dest.txt");
        EXPECT_GE(std::filesystem::last_write_time(scratch.path() / "Dest.idx"), text_time);
        EXPECT_GE(std::filesystem::last_write_time(scratch.path() / "Dest.dta"), text_time);
      }
      ++walked;
      if (done < n) break;  // the walk has passed the last operation of this kind
    }
  }
  EXPECT_GT(walked, 20);
}

// A database file the user may not write is neither replaced nor deleted, though the directory
// would let a rename or a delete through: the merge is refused before anything changes, naming
// the file and the cause, and waits for a key.
TEST_F(MergeTest, AFileTheUserMayNotWriteIsRefusedBeforeAnythingChanges) {
  const struct {
    const char* name;
    std::string keys;
    std::string read_only;  // the database whose three files are made read-only
    std::string refused;    // the file the refusal names
  } cases[] = {
      // C is A: Alpha is the destination.
      {"ReadOnlyDestination", "<Enter><Down><Enter><Enter>n", "Alpha", "Alpha.txt"},
      // Beta to be destroyed after a merge into a new Gamma.
      {"DestroyReadOnlySource", "<Enter><Down><Enter>" + Typed("Alpha", "Gamma") + "ny", "Beta",
       "Beta.txt"},
  };
  namespace fs = std::filesystem;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> before;
    for (const char* base : {"Alpha", "Beta"}) {
      for (const char* extension : {".txt", ".idx", ".dta"}) {
        std::string name = std::string(base) + extension;
        if (base == c.read_only) fs::permissions(scratch.path() / name, fs::perms(0444));
        before[name] = scratch.ReadFile(name);
      }
    }
    const int result = RunUnprivileged(scratch.path(), [&] {
      console.AddScript(c.keys + "x");
      MergeDatabases(*program);
      scratch.WriteFile("screen", screen().ToString());
      if (console.KeysLeft() != 0) return 1;
      return !console.Tones().empty() && console.Tones().back().hertz == 220 ? 0 : 2;
    });
    // 1: keys left unread (the refusal did not wait for its key); 2: no refusal tone.
    EXPECT_EQ(result, 0) << "the merge did not run to its end as a refusal";
    for (const auto& [name, bytes] : before) {
      ASSERT_TRUE(scratch.Exists(name)) << name << " deleted";
      EXPECT_EQ(scratch.ReadFile(name), bytes) << name << " changed";
    }
    EXPECT_FALSE(scratch.Exists("Gamma.idx") || scratch.Exists("Gamma.txt"));
    EXPECT_EQ(fs::status(scratch.path() / (c.read_only + ".idx")).permissions(), fs::perms(0444));
    const std::string shown = scratch.ReadFile("screen");
    EXPECT_NE(shown.find("ERROR: A database file may not be written; nothing was merged:"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find(".\\" + c.refused + ": Permission denied"), std::string::npos) << shown;
    for (const auto& [name, bytes] : before) {
      fs::permissions(scratch.path() / name, fs::perms(0644));
    }
  }
}

}  // namespace
}  // namespace quipster::testing
