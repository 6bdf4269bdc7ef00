#include "editor/commands/quick_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "tests/support/commands_test_fixture.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

TEST(ParseRecordNumber, SignedDecimalWithBlanksAround) {
  struct Case {
    const char* text;
    std::optional<int32_t> number;
  };
  const Case cases[] = {
      {"9", 9},
      {"  12  ", 12},
      {"-3", -3},
      {"+7", 7},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"abc", std::nullopt},
      {"12a", std::nullopt},
      {"1 2", std::nullopt},
      {"-", std::nullopt},
      {"--1", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(ParseRecordNumber(c.text), c.number);
  }
}

std::string Cells(std::string text) {
  text.resize(80, ' ');
  return text;
}

TEST(MatchColumn, TheColumnOfTheMatchsLastCharacter) {
  struct Case {
    std::string line;
    std::string text;  // upper case, as the search keeps it
    int from;
    int column;
  };
  const std::string eighty(80, 'Q');
  const Case cases[] = {
      {"The quick brown fox", "FOX", 1, 19},
      {"The quick brown Fox", "FOX", 1, 19},
      {"fox and fox", "FOX", 1, 3},
      {"fox and fox", "FOX", 2, 11},  // ^L goes on after the last hit
      {"fox and fox", "FOX", 12, 0},
      {std::string(77, '.') + "end", "END", 1, 80},  // ends in column 80
      {eighty, std::string(80, 'Q'), 1, 80},         // a text of 80 characters
      {"ab", "B ", 1, 3},                            // the blanks after the text count
      {"{[]}", "{[]}", 1, 4},                        // only letters change case
      {"no match here", "ZEBRA", 1, 0},
      {"x", "X", 81, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " / " + c.text);
    EXPECT_EQ(MatchColumn(Cells(c.line), c.text, c.from), c.column);
  }
}

class PromptLineTest : public ProgramTest {
 protected:
  // Reads from column `column` with these keys (ending with Enter), and keeps row 5 as shown.
  std::string Read(std::string_view keys, int column = 12) {
    console.AddScript(keys);
    std::string text = ReadPromptLine(*program, column).str();
    shown = Row(5);
    return text;
  }
  std::string shown;
};

TEST_F(PromptLineTest, EchoesEditsAndEnds) {
  struct Case {
    const char* keys;
    const char* text;
  };
  const Case cases[] = {
      {"fox<Enter>", "fox"},
      {"foxx<BS><Enter>", "fox"},
      {"<BS>ab<Enter>", "ab"},
      {"junk<Esc>fox<Enter>", "fox"},
      {"fo<Up><Left>x<F1><Enter>", "fox"},  // extended keys are read whole and ignored
      {"f<C-A>o<Tab>x<C-BS><Enter>", "fox"},
      {"<Enter>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    screen().WriteAt(1, 5, "Find text: ");
    EXPECT_EQ(Read(c.keys), c.text);
    std::string expected = std::string("Find text: ") + c.text;
    expected.erase(expected.find_last_not_of(' ') + 1);  // rows compare without trailing blanks
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(screen().CursorColumn(), 12 + static_cast<int>(std::string(c.text).size()));
    EXPECT_EQ(screen().CursorRow(), 5);
  }
}

TEST_F(PromptLineTest, TakesAtMost80CharactersAndShowsTheirEnd) {
  std::string typed;
  for (int i = 0; i < 85; ++i) typed += static_cast<char>('a' + i % 26);
  screen().WriteAt(1, 5, "Find text: ");
  std::string text = Read(typed + "<Enter>");
  EXPECT_EQ(text, typed.substr(0, 80));
  // Columns 12 to 79 show the last 68 characters; the cursor waits in column 80.
  EXPECT_EQ(shown, "Find text: " + text.substr(12));
  EXPECT_EQ(Row(6), "");
}

// The first tagline shown, from the header on row 6 (-1 when nothing is shown).
class QuickTest : public CommandsTest {
 protected:
  int32_t FirstShown() {
    const EditLine& row = editor().area.ScreenLines[1];
    return editor().area.LastScreenRow > 0 && IsHeaderRow(row) ? HeaderRecordNo(row) : -1;
  }
  void Quick(std::string_view keys) {
    console.AddScript(keys);
    QuickCommand(*program);
    EXPECT_EQ(console.KeysLeft(), 0u);
  }
};

struct LetterCase {
  char letter;
  const char* more;  // keys after the letter
  int32_t first_shown;
  int cursor_row;
  int cursor_column;
};

class QuickLetter : public QuickTest,
                    public ::testing::WithParamInterface<std::tuple<LetterCase, int>> {};

// Ten taglines, "tagline 0" to "tagline 9", the screen from tagline 2 with the cursor on column 5
// of tagline 4 (row 11); the tagline the cursor stood in before is 1.
TEST_P(QuickLetter, EachFormOfTheLetter) {
  const auto& [c, form] = GetParam();
  Open(OneLiners(10), 2);
  CursorOn(4, 1, 5);
  editor().PreviousRecordAtCursor = 1;
  char key = form == 0   ? c.letter
             : form == 1 ? static_cast<char>(c.letter + 32)
                         : static_cast<char>(c.letter - 64);
  Quick(std::string(1, key) + c.more);
  EXPECT_EQ(FirstShown(), c.first_shown);
  EXPECT_EQ(editor().area.CursorRow, c.cursor_row);
  EXPECT_EQ(editor().area.CursorColumn, c.cursor_column);
  EXPECT_EQ(Row(5), "");
  EXPECT_TRUE(console.Tones().empty());
}

const LetterCase kLetters[] = {
    {'S', "", 2, 11, 1}, {'D', "", 2, 11, 10},       {'E', "", 2, 7, 5},
    {'X', "", 2, 21, 5}, {'I', "7<Enter>", 7, 7, 1}, {'P', "", 1, 7, 1},
    {'R', "", 0, 7, 1},  {'C', "", 9, 7, 10},        {'F', "LINE 6<Enter>", 6, 7, 9},
};

std::string LetterName(const ::testing::TestParamInfo<std::tuple<LetterCase, int>>& info) {
  static const char* const kForms[] = {"Upper", "Lower", "Control"};
  return std::string(1, std::get<0>(info.param).letter) + kForms[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Letters, QuickLetter,
                         ::testing::Combine(::testing::ValuesIn(kLetters),
                                            ::testing::Values(0, 1, 2)),
                         LetterName);

TEST_F(QuickTest, YDeletesToTheEndOfTheLineInEachForm) {
  for (const char* key : {"Y", "y", "<C-Y>"}) {
    SCOPED_TRACE(key);
    Open(OneLiners(3));
    CursorOn(1, 1, 4);
    Quick(key);
    EXPECT_EQ(editor().area.ScreenLines[4].Text(), "tag ");
    EXPECT_EQ(Row(9), "tag");
    EXPECT_EQ(editor().UndeleteStack[50].view(), "line 1");
    EXPECT_TRUE(editor().LineDirty);
  }
}

TEST_F(QuickTest, YAtColumn1LeavesOneBlank) {
  Open(OneLiners(3));
  CursorOn(0, 1, 1);
  Quick("y");
  EXPECT_EQ(editor().area.ScreenLines[2].Text(), " ");
  EXPECT_EQ(editor().UndeleteStack[50].view(), "tagline 0");
}

TEST_F(QuickTest, ShowsItsPromptsWhileItWaits) {
  Open(OneLiners(3));
  EXPECT_THROW(QuickCommand(*program), ScriptExhausted);  // waits for the second key
  EXPECT_EQ(Row(5), "^Q");
  EXPECT_EQ(screen().CursorColumn(), 3);
  console.AddScript("i12");
  EXPECT_THROW(QuickCommand(*program), ScriptExhausted);  // waits for the record number
  EXPECT_EQ(Row(5), "Goto record number: 12");
  console.AddScript("Ffox");
  EXPECT_THROW(QuickCommand(*program), ScriptExhausted);
  EXPECT_EQ(Row(5), "Find text: fox");
}

TEST_F(QuickTest, AnExtendedKeyOrAnotherKeyDoesNothing) {
  for (const char* keys : {"<F1>", "<PgUp>", "<Down>", "z", "<Enter>", "<Esc>"}) {
    SCOPED_TRACE(keys);
    Open(OneLiners(10), 2);
    CursorOn(3, 1, 4);
    const auto before = Shown();
    Quick(keys);
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(editor().area.CursorRow, 9);
    EXPECT_EQ(editor().area.CursorColumn, 4);
    EXPECT_EQ(Row(5), "");
    EXPECT_FALSE(editor().LineDirty);
  }
}

TEST_F(QuickTest, GoToARecordNumber) {
  struct Case {
    const char* typed;
    int32_t first_shown;  // -1: refused, the screen as it was
  };
  const Case cases[] = {
      {"9", 9},   {"0", 0},    {" 4 ", 4}, {"-4", 0},  {"12", -1},
      {"10", -1}, {"abc", -1}, {"", -1},   {"3x", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Open(OneLiners(10), 2);
    CursorOn(3, 1, 4);
    const auto before = Shown();
    const size_t tones = console.Tones().size();
    Quick(std::string("i") + c.typed + "<Enter>");
    EXPECT_EQ(Row(5), "");
    if (c.first_shown >= 0) {
      EXPECT_EQ(FirstShown(), c.first_shown);
      EXPECT_EQ(editor().area.CursorRow, 7);
      EXPECT_EQ(editor().area.CursorColumn, 1);
      EXPECT_EQ(console.Tones().size(), tones);
    } else {
      EXPECT_EQ(Shown(), before);
      EXPECT_EQ(program->run.CurrentRecord, 2);
      EXPECT_EQ(editor().area.CursorRow, 9);
      ASSERT_EQ(console.Tones().size(), tones + 1);
      EXPECT_EQ(console.Tones().back(), (RecordedTone{200, console.Tones().back().start_ms, 200}));
    }
  }
}

TEST_F(QuickTest, GoToFarBackOverMultiLineTaglines) {
  std::vector<TestTagline> db;
  for (int i = 0; i < 200; ++i) db.push_back({{"a" + std::to_string(i), "b", "c"}});
  Open(db, 150);
  Quick("i40<Enter>");
  EXPECT_EQ(FirstShown(), 40);
  EXPECT_EQ(Row(7), "a40");
}

TEST_F(QuickTest, EndOfFileOnAMultiLineTagline) {
  Open({{{"one"}}, {{"b1", "the last line"}}});
  Quick("C");
  EXPECT_EQ(FirstShown(), 1);
  EXPECT_EQ(editor().area.CursorRow, 8);
  EXPECT_EQ(editor().area.CursorColumn, 14);
}

TEST_F(QuickTest, CursorJumpsInAnEmptyDatabase) {
  Open({});
  for (const char* key : {"X", "C", "D", "R", "Y"}) {
    SCOPED_TRACE(key);
    Quick(key);
    EXPECT_EQ(editor().area.CursorRow, 7);
    EXPECT_EQ(editor().area.CursorColumn, 1);
    EXPECT_EQ(Shown(), std::vector<std::string>{});
  }
}

// The tagline the cursor stood in before may have been removed since: P goes to the last one
// left, and in a database left without taglines CurrentRecord stays 0.
TEST_F(QuickTest, PBackToARemovedTaglineStaysInTheDatabase) {
  struct Case {
    int taglines;
    int32_t previous;
    int32_t current;
  };
  for (const Case& c : {Case{0, 1, 0}, Case{3, 7, 2}}) {
    SCOPED_TRACE(c.taglines);
    Open(OneLiners(c.taglines));
    editor().PreviousRecordAtCursor = c.previous;
    Quick("p");
    EXPECT_EQ(program->run.CurrentRecord, c.current);
  }
}

TEST_F(QuickTest, EditsOnTheScreenReachTheWindowBeforeItMoves) {
  Open(OneLiners(10), 2);
  CursorOn(3, 1);
  EditLine& row = editor().area.ScreenLines[4];
  row.Set("changed three");
  editor().LineDirty = true;
  Quick("R");
  EXPECT_FALSE(editor().LineDirty);
  EXPECT_EQ(editor().EditWindow[3].Text.Text(), "changed three");
}

// ---- find and find next ----

std::vector<TestTagline> ManyLines(int taglines, int lines) {
  std::vector<TestTagline> db;
  for (int i = 0; i < taglines; ++i) {
    TestTagline t;
    for (int l = 1; l <= lines; ++l)
      t.lines.push_back("tag " + std::to_string(i) + " line " + std::to_string(l));
    db.push_back(t);
  }
  return db;
}

// The taglines with line `line` (from 1) of tagline `record` replaced by `text`.
std::vector<TestTagline> With(std::vector<TestTagline> db, int record, int line,
                              const std::string& text) {
  db[static_cast<size_t>(record)].lines[static_cast<size_t>(line - 1)] = text;
  return db;
}

class FindTest : public QuickTest {
 protected:
  void Find(const std::string& text) { Quick("f" + text + "<Enter>"); }
  void Next() {
    FindNext(*program);
    EXPECT_EQ(console.KeysLeft(), 0u);
  }
  void ExpectHit(int32_t record, int row, int column) {
    EXPECT_EQ(FirstShown(), record);
    EXPECT_EQ(program->run.CurrentRecord, record);
    EXPECT_EQ(editor().area.CursorRow, row);
    EXPECT_EQ(editor().area.CursorColumn, column);
    EXPECT_EQ(editor().LastFoundRecord, record);
    EXPECT_EQ(editor().LastFoundColumn, column);
  }
};

TEST_F(FindTest, FindsCaseBlindAndPutsTheCursorOnTheHitsLastCharacter) {
  auto db = ManyLines(8, 2);
  db[5].lines[1] = "The quick brown Fox jumps";
  Open(db);
  Find("fox");
  ExpectHit(5, 8, 19);
  EXPECT_EQ(editor().LastFoundLine, 2);
  EXPECT_EQ(editor().LastSearchText.view(), "FOX");
}

TEST_F(FindTest, ShowsWhatItSearchesFor) {
  Open(ManyLines(3, 1));
  console.AddScript("fMiss<Enter>");  // the script runs out at the "not found" wait
  EXPECT_THROW(QuickCommand(*program), ScriptExhausted);
  EXPECT_EQ(Row(5), "\"Miss\" not found");
  ASSERT_EQ(console.Tones().size(), 1u);
  EXPECT_EQ(console.Tones()[0].hertz, 150);
  EXPECT_EQ(console.Tones()[0].duration_ms, 150);
}

TEST_F(FindTest, ALongTextStaysOnRow5) {
  Open(ManyLines(3, 1));
  const std::string row6 = Row(6);
  const std::string text(80, 'w');
  console.AddScript("f" + text + "<Enter>");
  EXPECT_THROW(QuickCommand(*program), ScriptExhausted);  // waiting after "not found"
  EXPECT_EQ(Row(5), "\"" + text.substr(0, 79));
  EXPECT_EQ(Row(6), row6);
}

TEST_F(FindTest, NotFoundLeavesEverythingAsItWas) {
  Open(ManyLines(30, 2), 12);
  CursorOn(13, 2, 6);
  const auto before = Shown();
  console.AddScript("fzebra<Enter><Idle 250>x");
  QuickCommand(*program);
  EXPECT_EQ(console.KeysLeft(), 0u);
  EXPECT_EQ(Shown(), before);
  EXPECT_EQ(program->run.CurrentRecord, 12);
  EXPECT_EQ(editor().area.CursorRow, 11);
  EXPECT_EQ(editor().area.CursorColumn, 6);
  EXPECT_EQ(editor().LastFoundRecord, 0);
  EXPECT_EQ(editor().LastFoundColumn, 0);
  EXPECT_EQ(editor().LastFoundLine, 0);
  EXPECT_EQ(Row(5), "");
  EXPECT_GE(console.ElapsedMs(), 250);  // the key test waited 100 ms at a time
}

TEST_F(FindTest, AnEmptyTextSearchesNothing) {
  Open(ManyLines(5, 1), 2);
  Find("");
  EXPECT_EQ(program->run.CurrentRecord, 2);
  EXPECT_EQ(FirstShown(), 2);
  EXPECT_TRUE(console.Tones().empty());
}

struct HitCase {
  const char* name;
  int taglines;
  int lines;
  int32_t record;  // where the text is put
  int line;
  std::string text;  // the line's text
  std::string search;
  int column;
};

class FindHit : public FindTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(FindHit, FindsEveryLineOfEveryTagline) {
  const HitCase& c = GetParam();
  auto db = With(ManyLines(c.taglines, c.lines), c.record, c.line, c.text);
  Open(db, c.taglines / 2);
  Find(c.search);
  ExpectHit(c.record, c.line + 6, c.column);
  EXPECT_EQ(editor().LastFoundLine, c.line);
}

const HitCase kHits[] = {
    {"OneTaglineDatabase", 1, 1, 0, 1, "only one here", "ONE", 8},
    {"LastTagline", 50, 1, 49, 1, "needle", "needle", 6},
    {"FirstTagline", 50, 1, 0, 1, "needle", "eedl", 5},
    // Three-line taglines: windows of 33 taglines each, all searched.
    {"ThreeLineTaglinesPastTheFirstWindow", 200, 3, 40, 3, "needle", "needle", 6},
    {"ThreeLineTaglinesFarOn", 200, 3, 171, 2, "a needle", "NEEDLE", 8},
    {"EndsInColumn80", 5, 1, 3, 1, std::string(74, '.') + "needle", "needle", 80},
    {"EightyCharacters", 5, 1, 2, 1, std::string(80, 'z'), std::string(80, 'Z'), 80},
};

INSTANTIATE_TEST_SUITE_P(Cases, FindHit, ::testing::ValuesIn(kHits),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(FindTest, AHitBelowTheShownPartOfALongTaglineKeepsTheCursorOnTheLastRow) {
  auto db = ManyLines(3, 1);
  db[1].lines.clear();
  for (int l = 1; l <= 25; ++l) db[1].lines.push_back("long " + std::to_string(l));
  db[1].lines[19] = "needle";
  Open(db);
  Find("needle");
  EXPECT_EQ(FirstShown(), 1);
  EXPECT_EQ(editor().area.LastScreenRow, 17);
  EXPECT_EQ(editor().area.CursorRow, 22);
  EXPECT_EQ(editor().LastFoundLine, 20);
}

TEST_F(FindTest, TypedEditsAreSearched) {
  Open(ManyLines(5, 1));
  CursorOn(3, 1);
  editor().area.CursorLine().Set("a freshly typed word");
  editor().LineDirty = true;
  Find("typed");
  ExpectHit(3, 7, 15);
  EXPECT_FALSE(editor().LineDirty);
}

TEST_F(FindTest, FindNextGoesToEachHitInTurnThenReportsNotFound) {
  auto db = ManyLines(12, 2);
  db[2].lines[0] = "fox and fox";
  db[6].lines[1] = "a FOX";
  db[11].lines[1] = "last fox";
  Open(db);
  Find("Fox");
  ExpectHit(2, 7, 3);
  Next();
  ExpectHit(2, 7, 11);
  Next();
  ExpectHit(6, 8, 5);
  Next();
  ExpectHit(11, 8, 8);  // a hit in the last tagline
  console.AddScript("<Enter>");
  Next();  // past the last
  EXPECT_EQ(Row(5), "");
  EXPECT_EQ(program->run.CurrentRecord, 11);
  EXPECT_EQ(editor().LastFoundLine, 0);
  ASSERT_EQ(console.Tones().size(), 1u);
  EXPECT_EQ(console.Tones()[0].hertz, 150);
  Next();  // after a miss, from the first tagline again
  ExpectHit(2, 7, 3);
}

TEST_F(FindTest, FindNextBeforeAnySearchOnlyShowsTheEmptyText) {
  Open(ManyLines(5, 1), 1);
  editor().area.ScreenLines[2].Set("typed");
  editor().LineDirty = true;
  Next();
  EXPECT_EQ(Row(5), "Searching for:");
  EXPECT_FALSE(editor().LineDirty);
  EXPECT_EQ(editor().EditWindow[1].Text.Text(), "typed");
  EXPECT_EQ(FirstShown(), 1);
}

// ---- what the search shows while it works ----

// "Scanning record N of M" for N from `from` to `to`.
std::vector<std::string> Scans(int from, int to, int last) {
  std::vector<std::string> rows;
  for (int n = from; n <= to; ++n) {
    rows.push_back("Scanning record " + std::to_string(n) + " of " + std::to_string(last));
  }
  return rows;
}

std::vector<std::string> Then(std::vector<std::string> rows, const std::vector<std::string>& more) {
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

class SearchProgressTest : public FindTest {
 protected:
  // Row 5 of every screen shown since KeepShownScreens, from the end of the typed search text
  // on (the echo of the typing comes first).
  std::vector<std::string> SearchRows() {
    const std::vector<std::string> rows = console.ShownRows(5);
    auto typed = std::find_if(rows.rbegin(), rows.rend(),
                              [](const std::string& row) { return row.starts_with("Find text:"); });
    return std::vector<std::string>(typed.base(), rows.end());
  }
};

struct ProgressCase {
  const char* name;
  std::vector<TestTagline> db;
  int32_t first_shown;
  std::string typed;              // after ^Q F
  int nexts;                      // ^L pressed after it; the last command is the one watched
  std::vector<std::string> rows;  // row 5 at each screen shown while it works
  int32_t hit;                    // -1: found nowhere, a key ends the wait
  int line, column;               // of the hit's last character
  std::string left;               // row 5 afterwards
};

void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }

class SearchProgress : public SearchProgressTest,
                       public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(SearchProgress, ShowsEachTaglineItScansThenItsOutcome) {
  const ProgressCase& c = GetParam();
  Open(c.db, c.first_shown);
  ASSERT_EQ(FirstShown(), c.first_shown);
  const std::string find = "f" + c.typed + "<Enter>";
  const std::string miss = c.hit < 0 ? "<Enter>" : "";
  int32_t before = c.first_shown;
  if (c.nexts == 0) {
    console.KeepShownScreens();
    Quick(find + miss);
  } else {
    Quick(find);
    for (int n = 1; n < c.nexts; ++n) Next();
    before = FirstShown();
    console.KeepShownScreens();
    console.AddScript(miss);
    Next();
  }
  EXPECT_EQ(SearchRows(), c.rows);
  EXPECT_EQ(Row(5), c.left);
  if (c.hit >= 0) {
    ExpectHit(c.hit, c.line + 6, c.column);
    EXPECT_EQ(editor().LastFoundLine, c.line);
  } else {
    EXPECT_EQ(FirstShown(), before);
    EXPECT_EQ(editor().LastFoundLine, 0);
    ASSERT_FALSE(console.Tones().empty());
    EXPECT_EQ(console.Tones().back(), (RecordedTone{150, console.Tones().back().start_ms, 150}));
  }
}

// M is the last record number, N the record of the tagline being read; the tone sounds with row
// 5 cleared, and the "not found" line quotes the text as the command has it. ^Q clears row 5 when
// it ends; ^L leaves its last line there after a hit.
const ProgressCase kProgressCases[] = {
    {"UpToTheHit", With(ManyLines(8, 2), 5, 2, "The quick brown Fox"), 0, "fox", 0, Scans(0, 5, 7),
     5, 2, 19, ""},
    // Three-line taglines: 33 to a window, the record numbers go on across the windows.
    {"PastTheFirstWindow", With(ManyLines(200, 3), 171, 2, "a needle"), 100, "needle", 0,
     Scans(0, 171, 199), 171, 2, 8, ""},
    // The editing area starts with the last tagline (the window holds the 40 before it too).
    {"WindowOnTheLastTaglineFoundInIt", With(ManyLines(150, 2), 149, 2, "the last needle"), 149,
     "Needle", 0, Scans(0, 149, 149), 149, 2, 15, ""},
    {"FoundNowhere", ManyLines(12, 2), 4, "Zebra", 0,
     Then(Scans(0, 11, 11), {"", "\"Zebra\" not found"}), -1, 0, 0, ""},
    {"FindNextFromTheLastHit", With(With(ManyLines(12, 2), 2, 1, "fox and fox"), 6, 2, "a FOX"), 0,
     "Fox", 2, Scans(2, 6, 11), 6, 2, 5, "Scanning record 6 of 11"},
    {"FindNextPastTheLastHit", With(ManyLines(12, 2), 11, 2, "last fox"), 0, "fox", 1,
     Then(Scans(11, 11, 11), {"", "\"FOX\" not found"}), -1, 0, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, SearchProgress, ::testing::ValuesIn(kProgressCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A line split with ^N waits in the window; the search writes it back first, and while the rest
// of the files moves the write-back's "Working ..." covers the first eleven columns of the
// "Searching for: " line, the text searched for showing after it.
TEST_F(SearchProgressTest, ShowsWhatItSearchesForWhileItWritesTheWindowBack) {
  struct Case {
    const char* name;
    bool next;
    const char* shown;
  };
  const Case cases[] = {
      {"find, the text as typed", false, "Working ...or: Needle"},
      {"find next, the text as kept", true, "Working ...or: NEEDLE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(With(OneLiners(150), 5, 1, "a needle"));
    SplitOffALineInTaglineZero();
    console.KeepShownScreens();
    if (c.next) {
      // As a search that found nothing leaves it.
      editor().LastSearchText = "NEEDLE";
      editor().LastFoundRecord = editor().LastFoundLine = editor().LastFoundColumn = 0;
      Next();
    } else {
      Find("Needle");
    }
    EXPECT_EQ(SearchRows(), Then({c.shown}, Scans(0, 5, 149)));
    EXPECT_EQ(FirstShown(), 5);
    EXPECT_EQ(Taglines()[0], (std::vector<std::string>{"tagline 0", "split off"}));
  }
}

}  // namespace
}  // namespace quipster::testing
