#include "editor/commands/cursor_movement.h"

#include <gtest/gtest.h>

#include "tests/support/editor_test_fixture.h"

namespace quipster::testing {
namespace {

// A tagline of two lines, one whose first line is 80 characters long, one with a double blank
// between two words, and a last one-liner. From the first tagline the editing area is:
//   6 header 0, 7 "The quick brown fox", 8 "jumps over the lazy dog",
//   9 header 1, 10 the 80 characters, 11 "end of it",
//   12 header 2, 13 "One", 14 "two  three", 15 "four",
//   16 header 3, 17 "Last words here"  (the last row in use)
const std::string kEighty =
    "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm "
    "nnnn oooo ppppp";
const std::vector<Tagline> kFour = {
    {{"The quick brown fox", "jumps over the lazy dog"}},
    {{kEighty, "end of it"}},
    {{"One", "two  three", "four"}},
    {{"Last words here"}},
};

struct MoveCase {
  const char* keys;
  int column;
  int row;
  int32_t first_shown;  // CurrentRecord afterwards
};

class Movement : public EditorRunTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Movement, PutsTheCursorThere) {
  ASSERT_EQ(kEighty.size(), 80u);
  WriteDatabase(kFour);
  StartEditor(GetParam().keys);
  EXPECT_EQ(Cursor(), std::make_pair(GetParam().column, GetParam().row)) << GetParam().keys;
  EXPECT_EQ(program->run.CurrentRecord, GetParam().first_shown) << GetParam().keys;
  // Whatever moved, row 1 is the header of the first tagline shown.
  EXPECT_EQ(HeaderRecordNo(Editor(*program).area.ScreenLines[1]), GetParam().first_shown);
  EXPECT_TRUE(IsHeaderRow(Editor(*program).area.ScreenLines[1]));
  EXPECT_TRUE(CursorMayStandOn(*program, Editor(*program).area.CursorRow)) << GetParam().keys;
}

INSTANTIATE_TEST_SUITE_P(
    UpAndDown, Movement,
    ::testing::Values(MoveCase{"", 1, 7, 0},
                      // On the first tagline of the database Up rebuilds the same screen.
                      MoveCase{"<Up>", 1, 7, 0}, MoveCase{"<C-E>", 1, 7, 0},
                      MoveCase{"<Down>", 1, 8, 0}, MoveCase{"<C-X>", 1, 8, 0},
                      // Header rows are skipped both ways.
                      MoveCase{"<Down><Down>", 1, 10, 0}, MoveCase{"<Down><Down><Up>", 1, 8, 0},
                      MoveCase{"<Down><Down><Down><Down><Down><Down><Down>", 1, 17, 0},
                      // Down on the last row in use: one tagline less at the top, the cursor
                      // on the new last row in use.
                      MoveCase{"<Down><Down><Down><Down><Down><Down><Down><Down>", 1, 14, 1},
                      // Up on the first text row: the tagline before comes in at the top and
                      // the cursor is on its first line; the column stays.
                      MoveCase{"<C-End><Up>", 16, 7, 2},
                      // Down on the last tagline rebuilds the same screen.
                      MoveCase{"<C-End><Down>", 16, 7, 3}));

INSTANTIATE_TEST_SUITE_P(
    RightLeftHomeEnd, Movement,
    ::testing::Values(MoveCase{"<Right>", 2, 7, 0}, MoveCase{"<C-D>", 2, 7, 0},
                      MoveCase{"<End>", 20, 7, 0}, MoveCase{"<End><Home>", 1, 7, 0},
                      MoveCase{"<End><Right>", 1, 8, 0},  // on to the tagline's next line
                      // The last line of a tagline followed by another: stays after the end.
                      MoveCase{"<Down><End><Right>", 24, 8, 0},
                      // The end of the last row in use: never onto the blank row below.
                      MoveCase{"<C-End><End><Right>", 16, 7, 3},
                      MoveCase{"<C-End><Right><Right><Right><Right><Right><Right><Right><Right>"
                               "<Right><Right><Right><Right><Right><Right><Right><Right><Right>",
                               16, 7, 3},
                      // An 80-character line: End is column 80, Right goes on to the next line.
                      MoveCase{"<Down><Down><End>", 80, 10, 0},
                      MoveCase{"<Down><Down><End><Right>", 1, 11, 0},
                      MoveCase{"<Down><Down><Down><Left>", 80, 10, 0}, MoveCase{"<Left>", 1, 7, 0},
                      MoveCase{"<C-S>", 1, 7, 0}, MoveCase{"<Down><Left>", 20, 7, 0},
                      // Column 1 of a tagline's first line: the row above is a header.
                      MoveCase{"<Down><Down><Left>", 1, 10, 0}));

INSTANTIATE_TEST_SUITE_P(
    Words, Movement,
    ::testing::Values(MoveCase{"<C-Right>", 5, 7, 0}, MoveCase{"<C-F>", 5, 7, 0},
                      MoveCase{"<End><C-Left>", 17, 7, 0},
                      // From column 1 of a second line: after the end of the first, then the
                      // start of its last word.
                      MoveCase{"<Down><C-Left>", 17, 7, 0}, MoveCase{"<C-Left>", 1, 7, 0},
                      MoveCase{"<C-A>", 1, 7, 0}, MoveCase{"<Down><C-A>", 1, 8, 0},
                      MoveCase{"<Right><Right><Right><Right><Right><Right><C-A>", 5, 7, 0},
                      MoveCase{"<Right><Right><Right><Right><Right><Right><Right><Right><Right>"
                               "<C-A>",
                               5, 7, 0},
                      // After the last word of a line: the next line of the same tagline.
                      MoveCase{"<End><C-Left><C-Right>", 1, 8, 0},
                      // The last word of a tagline's last line: two columns after its end.
                      MoveCase{"<Down><End><C-Left><C-Right>", 25, 8, 0},
                      // Several blanks between words: it stops after the first.
                      MoveCase{"<Down><Down><Down><Down><Down><C-Right>", 5, 14, 0},
                      // ^F stays in the line, except at column 80.
                      MoveCase{"<End><C-Left><C-F>", 21, 7, 0},
                      MoveCase{"<Down><Down><End><C-Left><C-F>", 1, 11, 0},
                      MoveCase{"<Down><Down><End><C-Right>", 80, 10, 0},
                      MoveCase{"<Down><Down><End><C-Left><C-Left>", 71, 10, 0}));

INSTANTIATE_TEST_SUITE_P(
    ScrollAndEnds, Movement,
    ::testing::Values(MoveCase{"<Down><Down><C-Z>", 1, 7, 1},  // the cursor keeps its line
                      MoveCase{"<Down><Down><Down><Down><Down><C-Z>", 1, 11, 1},
                      MoveCase{"<C-Z><C-W>", 1, 10, 0},    // the line moves down with the text
                      MoveCase{"<C-W>", 1, 7, 0},          // nothing before the first tagline
                      MoveCase{"<C-End><C-Z>", 16, 7, 3},  // nothing after the last
                      MoveCase{"<C-End>", 16, 7, 3}, MoveCase{"<C-End><C-Home>", 1, 7, 0},
                      MoveCase{"<Down><End><C-Home>", 1, 7, 0}, MoveCase{"<PgDn>", 1, 7, 3},
                      MoveCase{"<C-C>", 1, 7, 3}, MoveCase{"<PgDn><PgDn>", 1, 7, 3},
                      MoveCase{"<PgDn><PgUp>", 1, 7, 0}, MoveCase{"<PgDn><C-R>", 1, 7, 0},
                      MoveCase{"<PgUp>", 1, 7, 0}));

TEST_F(EditorRunTest, UpOnTheFirstTextRowShowsTheTaglineBefore) {
  WriteDatabase(kFour);
  StartEditor("<C-End><Up><Up>");
  EXPECT_EQ(Area(1), Header(1, 2));
  EXPECT_EQ(Area(2), kEighty);
  EXPECT_EQ(Area(3), "end of it");
  EXPECT_EQ(Area(4), Header(2, 3));
  EXPECT_EQ(Cursor(), std::make_pair(16, 7));
}

TEST_F(EditorRunTest, ScrollKeysMoveTheTextByOneTagline) {
  WriteDatabase(kFour);
  StartEditor("<C-Z>");
  EXPECT_EQ(Area(1), Header(1, 2));
  EXPECT_EQ(Area(2), kEighty);
  EXPECT_EQ(Area(8), Header(3, 1));
  EXPECT_EQ(Area(9), "Last words here");
  EXPECT_EQ(Area(10), "");
  Keys("<C-W>");
  EXPECT_EQ(Area(1), Header(0, 2));
  EXPECT_EQ(Area(2), "The quick brown fox");
}

// One-line taglines, "Tagline number n"; the area shows nine of them.
class Paging : public EditorRunTest {
 protected:
  void SetUp() override { WriteDatabase(NumberedTaglines(300, "Tagline number")); }
  // The record numbers of the headers on the screen, top to bottom.
  std::vector<int32_t> Shown() {
    std::vector<int32_t> records;
    for (int r = 1; r <= kEditRows; ++r) {
      if (Editor(*program).area.ScreenLines[r].cells[0] == kHeaderMark) {
        records.push_back(HeaderRecordNo(Editor(*program).area.ScreenLines[r]));
        EXPECT_EQ(Area(r + 1), "Tagline number " + std::to_string(records.back())) << r;
      }
    }
    return records;
  }
  static std::vector<int32_t> Run(int32_t first, int32_t last) {
    std::vector<int32_t> records;
    for (int32_t r = first; r <= last; ++r) records.push_back(r);
    return records;
  }
};

TEST_F(Paging, PageDownAndUpOverWindowReloads) {
  StartEditor("");
  EXPECT_EQ(Shown(), Run(0, 8));
  EXPECT_EQ(Editor(*program).LastShownRecord, 8);
  // Each page starts with the last tagline of the one before; the ninth goes past slot 70 and
  // reloads the window.
  for (int page = 1; page <= 12; ++page) {
    Keys("<PgDn>");
    EXPECT_EQ(Shown(), Run(8 * page, 8 * page + 8)) << page;
  }
  EXPECT_EQ(Editor(*program).EditWindow[0].RecordNo, 72);
  // Back: about 8 lines a page, reloading 40 taglines earlier when the window starts at the
  // first tagline shown.
  Keys("<PgUp>");
  EXPECT_EQ(Shown(), Run(88, 96));
  for (int32_t first = 80; first >= 0; first -= 8) {
    Keys("<PgUp>");
    EXPECT_EQ(Shown(), Run(first, first + 8)) << first;
  }
  Keys("<PgUp>");
  EXPECT_EQ(Shown(), Run(0, 8));
  EXPECT_EQ(Cursor(), std::make_pair(1, 7));
}

TEST_F(Paging, EndAndStartOfTheDatabase) {
  StartEditor("<C-End>");
  EXPECT_EQ(Shown(), std::vector<int32_t>{299});
  EXPECT_EQ(Area(3), "");
  EXPECT_EQ(Cursor(), std::make_pair(19, 7));
  // The window holds 40 taglines before the last one, for paging back.
  EXPECT_EQ(Editor(*program).EditWindow[0].RecordNo, 259);
  Keys("<PgDn>");
  EXPECT_EQ(Shown(), std::vector<int32_t>{299});
  Keys("<PgUp>");
  EXPECT_EQ(Shown(), Run(291, 299));
  // The cursor on the last line shown, then a page on: it settles on the last row in use.
  Keys("<Down><Down><Down><Down><Down><Down><Down><Down>");
  EXPECT_EQ(Cursor(), std::make_pair(19, 23));
  Keys("<C-C>");
  EXPECT_EQ(Shown(), std::vector<int32_t>{299});
  EXPECT_EQ(Cursor(), std::make_pair(19, 7));
  Keys("<C-Home>");
  EXPECT_EQ(Shown(), Run(0, 8));
  EXPECT_EQ(Cursor(), std::make_pair(1, 7));
}

TEST_F(Paging, ScrollDownKeepsTheCursorOnTheLastRowInUse) {
  StartEditor("<C-Z><Down><Down><Down><Down><Down><Down><Down><Down>");
  EXPECT_EQ(Cursor(), std::make_pair(1, 23));
  Keys("<C-W>");
  EXPECT_EQ(Shown(), Run(0, 8));
  EXPECT_EQ(Cursor(), std::make_pair(1, 23));
}

// A tagline longer than the area: PgDn still gets past it.
TEST_F(EditorRunTest, PageDownGetsPastATaglineThatFillsTheArea) {
  std::vector<std::string> long_lines;
  for (int i = 1; i <= 25; ++i) long_lines.push_back("line " + std::to_string(i));
  WriteDatabase({{{"short one"}}, {long_lines}, {{"after the long one"}}});
  StartEditor("<PgDn>");
  EXPECT_EQ(program->run.CurrentRecord, 1);
  EXPECT_EQ(Area(1), Header(1, 25));
  EXPECT_EQ(Area(17), "line 16");
  EXPECT_EQ(Area(18), "");
  Keys("<PgDn>");
  EXPECT_EQ(program->run.CurrentRecord, 2);
  EXPECT_EQ(Area(2), "after the long one");
}

TEST_F(EditorRunTest, MovingKeysCarryPendingEditsIntoTheWindow) {
  struct Case {
    const char* keys;
    bool carried;
  };
  for (const Case& c : {Case{"<C-Home>", true}, Case{"<C-End>", true}, Case{"<PgDn>", true},
                        Case{"<C-Z>", true}, Case{"<Down>", true}, Case{"<Right>", false},
                        Case{"<End>", false}, Case{"<C-Right>", false}}) {
    NewProgram();
    NameDatabase();
    WriteDatabase(kFour);
    // A typed edit: the row changed, the window not yet.
    StartEditor("X");
    ASSERT_TRUE(Editor(*program).LineDirty);
    Keys(c.keys);
    EXPECT_EQ(Editor(*program).LineDirty, !c.carried) << c.keys;
    EXPECT_EQ(Editor(*program).EditWindow[0].Text.Text(),
              c.carried ? "Xhe quick brown fox" : "The quick brown fox")
        << c.keys;
  }
}

// A tagline of more than 100 lines never enters the window: its first lines are shown read-only.
// The cursor keys skip them like header rows unless they are all the area shows, and the keys
// that move between taglines get past it both ways.
class OverLongTagline : public EditorRunTest {
 protected:
  void SetUp() override {
    std::vector<std::string> lines;
    for (int i = 1; i <= 150; ++i) lines.push_back("long " + std::to_string(i));
    WriteDatabase({{{"before"}}, {lines}, {{"after"}}, {{"end"}}});
  }
  // The cursor is on a row of the over-long tagline only when nothing else is shown.
  void ExpectCursorOnWritableRowUnlessOnlyReadOnly(const char* keys) {
    const EditorState& editor = Editor(*program);
    bool any_writable = false;
    for (int r = 1; r <= editor.area.LastScreenRow; ++r) {
      any_writable |= !IsHeaderRow(editor.area.ScreenLines[r]) && !editor.area.RowReadOnly[r];
    }
    EXPECT_TRUE(!any_writable || !editor.area.ReadOnly(editor.area.CursorAreaRow())) << keys;
    EXPECT_FALSE(IsHeaderRow(editor.area.CursorLine())) << keys;
    EXPECT_LE(editor.area.CursorAreaRow(), editor.area.LastScreenRow) << keys;
  }
};

TEST_F(OverLongTagline, IsShownReadOnlyAndSkipped) {
  StartEditor("");
  EXPECT_EQ(Area(1), Header(0, 1));
  EXPECT_EQ(Area(2), "before");
  EXPECT_EQ(Area(3), Header(1, 150));
  EXPECT_EQ(Area(4), "long 1");
  EXPECT_EQ(Area(17), "long 14");
  EXPECT_EQ(Area(18), "");
  // Right and Down do not go onto its lines; Down goes on to it alone.
  Keys("<End><Right><C-Right><C-F>");
  EXPECT_EQ(Cursor().second, 7);
  Keys("<Down>");
  EXPECT_EQ(program->run.CurrentRecord, 1);
  EXPECT_EQ(Area(1), Header(1, 150));
  EXPECT_EQ(Area(17), "long 16");
  EXPECT_EQ(Cursor().second, 22);  // its lines are all there is: the cursor may stand on them
  Keys("<Down>");
  EXPECT_EQ(program->run.CurrentRecord, 2);
  EXPECT_EQ(Area(2), "after");
  EXPECT_EQ(Cursor().second, 9);
}

struct PastCase {
  const char* keys;
  int32_t first_shown;
};

class GetsPast : public OverLongTagline, public ::testing::WithParamInterface<PastCase> {};

TEST_P(GetsPast, TheKeysThatMoveBetweenTaglines) {
  StartEditor(GetParam().keys);
  EXPECT_EQ(program->run.CurrentRecord, GetParam().first_shown) << GetParam().keys;
  EXPECT_EQ(HeaderRecordNo(Editor(*program).area.ScreenLines[1]), GetParam().first_shown);
  ExpectCursorOnWritableRowUnlessOnlyReadOnly(GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, GetsPast,
    ::testing::Values(PastCase{"<Down>", 1}, PastCase{"<Down><Down>", 2},
                      PastCase{"<Down><Down><Up><Up>", 1}, PastCase{"<Down><Down><Up><Up><Up>", 0},
                      PastCase{"<PgDn>", 1}, PastCase{"<PgDn><PgDn>", 2},
                      PastCase{"<PgDn><PgDn><PgUp>", 1}, PastCase{"<PgDn><PgDn><PgUp><PgUp>", 0},
                      PastCase{"<C-Z>", 1}, PastCase{"<C-Z><C-Z>", 2},
                      PastCase{"<C-Z><C-Z><C-W>", 1}, PastCase{"<C-Z><C-Z><C-W><C-W>", 0},
                      PastCase{"<C-End>", 3}, PastCase{"<C-End><C-Home>", 0},
                      PastCase{"<C-End><Up><Up>", 1}, PastCase{"<C-End><Up><Up><Up>", 0}));

TEST_F(OverLongTagline, EscAfterWalkingPastItLeavesTheDatabaseAsItWas) {
  const std::string idx = scratch.ReadFile("Test1.idx"), dta = scratch.ReadFile("Test1.dta");
  StartEditor("<Down><Down><Down><Up><Up><Up><C-End><C-Home><PgDn><PgDn><Esc>");
  ASSERT_TRUE(Editor(*program).Done);
  EndEditing(*program);
  EXPECT_EQ(scratch.ReadFile("Test1.idx"), idx);
  EXPECT_EQ(scratch.ReadFile("Test1.dta"), dta);
  EXPECT_EQ(program->run.CurrentRecord, 2);
}

// Taglines of no lines take no row: from one of them on the later taglines are shown. At the end
// of the database the keys that go on stop at the last tagline with lines, and the scroll keys
// move the cursor only when the text moves.
TEST_F(EditorRunTest, TaglinesOfNoLines) {
  WriteDatabase({{{"first", "first again"}}, {{}}, {{"only one", "and its second"}}, {{}}, {{}}});
  struct Case {
    const char* keys;
    int32_t first_shown;  // the record of the first header row
    std::pair<int, int> cursor;
  };
  const Case cases[] = {
      {"<C-End>", 2, {15, 8}},
      {"<C-End><PgDn>", 2, {15, 8}},
      {"<C-End><Down>", 2, {15, 8}},
      {"<Down><Down><Down><Down>", 2, {1, 8}},
      {"<PgDn>", 2, {1, 7}},
      {"<PgDn><PgDn>", 2, {1, 7}},
      {"<C-Z>", 2, {1, 7}},
      {"<C-Z><C-Z>", 2, {1, 7}},
      {"<C-Z><Down><C-Z><C-Z>", 2, {1, 8}},
      // ^W onto the tagline of no lines: the text stays, and so does the cursor; once more and
      // the first tagline comes in above it.
      {"<C-Z><C-Z><C-W>", 2, {1, 7}},
      {"<C-Z><C-Z><Down><C-W>", 2, {1, 8}},
      {"<C-Z><C-Z><Down><C-W><C-W>", 0, {1, 11}},
  };
  for (const Case& c : cases) {
    NewProgram();
    NameDatabase();
    StartEditor(c.keys);
    EXPECT_EQ(HeaderRecordNo(Editor(*program).area.ScreenLines[1]), c.first_shown) << c.keys;
    EXPECT_EQ(Cursor(), c.cursor) << c.keys;
  }
  // Started on a tagline of no lines at the end (a random pick may choose one), the editor shows
  // the last tagline with lines, and leaving it there chooses that one.
  NewProgram();
  NameDatabase();
  program->run.CurrentRecord = 4;
  StartEditor("<Esc>");
  EXPECT_EQ(Area(2), "only one");
  ASSERT_TRUE(Editor(*program).Done);
  EndEditing(*program);
  EXPECT_EQ(program->run.CurrentRecord, 2);
}

}  // namespace
}  // namespace quipster::testing
