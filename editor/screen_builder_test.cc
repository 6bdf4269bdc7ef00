#include "editor/screen_builder.h"

#include <string>
#include <vector>

#include "tests/support/editor_test_fixture.h"

namespace quipster::testing {
namespace {

class ScreenBuilderTest : public EditorTest {
 protected:
  void Build(int32_t current) {
    program->run.CurrentRecord = current;
    BuildScreen(*program);
  }
  static Tagline Lines(int n, const std::string& prefix) {
    Tagline t;
    for (int i = 0; i < n; ++i) t.lines.push_back(prefix + std::to_string(i));
    return t;
  }
};

TEST(HeaderRowTest, LaysOutTheNumbersAndTheDateInTheirColumns) {
  struct Case {
    int32_t record;
    int16_t lines;
    int32_t uses;
    CalendarDate added;
    std::string row;  // after the header mark
  };
  const std::vector<Case> cases = {
      {0,
       1,
       0,
       {1994, 3, 7, 1},
       " Record:            0    Size:   1    Calls:            0    Added:  3/ 7/1994"},
      {123456,
       42,
       9876,
       {2031, 12, 25, 4},
       " Record:       123456    Size:  42    Calls:         9876    Added: 12/25/2031"},
      // Wider than their fields: written whole, pushing the rest on, cut at 80.
      {2147483647,
       32767,
       2147483647,
       {12345, 123, 7, 0},
       " Record:   2147483647    Size: 32767    Calls:   2147483647    Added: 123/ 7/12"},
  };
  for (const Case& c : cases) {
    LineSlot slot;
    slot.RecordNo = c.record;
    slot.LineCount = c.lines;
    slot.UseCount = c.uses;
    slot.DateAdded = c.added;
    EditLine row = HeaderRow(slot);
    EXPECT_EQ(row.At(1), kHeaderMark);
    EXPECT_EQ(row.Text().substr(1), c.row);
    EXPECT_EQ(HeaderRecordNo(row), c.record);
    if (c.lines < 1000) {
      EXPECT_EQ(HeaderLineCount(row), c.lines);
    }
  }
  EXPECT_EQ(HeaderRow(LineSlot{}).length, 79);
}

TEST_F(ScreenBuilderTest, OneLineTaglinesFillEighteenRowsAndRow19StaysBlank) {
  WriteDatabase(NumberedTaglines(20));
  StartEditing();
  Build(0);
  std::vector<std::string> want;
  for (int i = 0; i < 9; ++i) {
    want.push_back("#" + std::to_string(i));
    want.push_back("quip " + std::to_string(i));
  }
  EXPECT_EQ(EditRows(), want);
  EXPECT_EQ(Editor(*program).area.LastScreenRow, 18);
  EXPECT_EQ(Editor(*program).LastShownRecord, 8);
  EXPECT_EQ(Editor(*program).area.ScreenLines[19].cells, EditLine::Blanks());
}

TEST_F(ScreenBuilderTest, AHeaderOnRow17StillGetsItsFirstLineAndNoLaterOneStarts) {
  // 16 rows: headers and lines of taglines 0..2; tagline 3's header lands on row 17.
  WriteDatabase({Lines(4, "a"), Lines(5, "b"), Lines(4, "c"), Lines(3, "d"), Lines(1, "e")});
  StartEditing();
  Build(0);
  EXPECT_EQ(EditRow(17).substr(1, 8), " Record:");
  EXPECT_EQ(EditRow(18), "d0");
  EXPECT_EQ(Editor(*program).area.LastScreenRow, 18);
  EXPECT_EQ(Editor(*program).LastShownRecord, 3);
}

TEST_F(ScreenBuilderTest, CurrentRecordBeforeTheWindowReloadsFortyEarlier) {
  WriteDatabase(NumberedTaglines(300));
  StartEditing();
  program->run.CurrentRecord = 200;
  FlushWindow(*program);
  ASSERT_EQ(Editor(*program).EditWindow[0].RecordNo, 200);
  Build(190);
  EXPECT_EQ(Editor(*program).EditWindow[0].RecordNo, 150);
  EXPECT_EQ(program->run.CurrentRecord, 190);
  EXPECT_EQ(EditRows()[0], "#190");
  // Within the window: no reload.
  Build(150);
  EXPECT_EQ(Editor(*program).EditWindow[0].RecordNo, 150);
  EXPECT_EQ(EditRows()[0], "#150");
  // Past the window's last slot, and past slot 70: reloads at CurrentRecord.
  Build(240);
  EXPECT_EQ(Editor(*program).EditWindow[0].RecordNo, 240);
  Build(240 + 75);
  EXPECT_EQ(program->run.CurrentRecord, 299);
  EXPECT_EQ(EditRows()[0], "#299");
}

TEST_F(ScreenBuilderTest, ReloadingFortyEarlierStillShowsTheWantedTaglineWhenTheyDoNotAllFit) {
  // Three-line taglines: 33 fit in the window, so a window started 40 before would end short
  // of the tagline to be shown.
  std::vector<Tagline> taglines;
  for (int i = 0; i < 120; ++i) taglines.push_back(Lines(3, "t" + std::to_string(i) + "."));
  WriteDatabase(taglines);
  StartEditing();
  for (int32_t wanted : {99, 60, 45, 2}) {
    SCOPED_TRACE(wanted);
    program->run.CurrentRecord = 100;
    FlushWindow(*program);
    Build(wanted);
    EXPECT_EQ(program->run.CurrentRecord, wanted);
    ASSERT_FALSE(EditRows().empty());
    EXPECT_EQ(EditRows()[0], "#" + std::to_string(wanted));
    EXPECT_EQ(EditRows()[1], "t" + std::to_string(wanted) + ".0");
  }
}

// A window filled from a tagline of no lines holds it already: showing it (the tagline after
// it comes first) reloads nothing, so the screen keeps what it showed below it. A reload from
// forty taglines earlier ended before the long tagline 3: ^Q I 1 showed tagline 2 alone, and
// after ^N in tagline 3 the cursor stood below the last row in use.
TEST_F(EditorRunTest, ATaglineOfNoLinesAtTheWindowsStartIsInTheWindow) {
  std::vector<Tagline> taglines(4);
  taglines[0].lines.assign(60, "zero");
  taglines[2].lines = {"two"};
  taglines[3].lines.assign(45, "three");
  WriteDatabase(taglines);
  StartEditor("<C-Q>i1<Enter>");
  EXPECT_EQ(program->run.CurrentRecord, 1);
  EXPECT_EQ(Area(1), Header(2, 1));
  EXPECT_EQ(Area(3), Header(3, 45));
  Keys("<Down><Down><End><C-N>");
  EXPECT_EQ(Area(3), Header(3, 46));
  EXPECT_EQ(Cursor(), std::make_pair(6, 10));
  EXPECT_EQ(Area(5), "three");
  EXPECT_EQ(Area(6), "");
}

TEST_F(ScreenBuilderTest, AnEmptyDatabaseShowsABlankArea) {
  WriteDatabase({});
  StartEditing();
  Build(0);
  EXPECT_EQ(Editor(*program).area.LastScreenRow, 0);
  EXPECT_EQ(Editor(*program).LastShownRecord, 0);
  for (int r = 1; r <= kEditRows; ++r)
    EXPECT_EQ(Editor(*program).area.ScreenLines[r].cells, EditLine::Blanks());
}

// Taglines of no lines at the end are no place to stand: the area would be blank, and leaving
// the editor there chose a tagline never shown. From one of them the last tagline with lines is
// shown, found in the window, or in the files when the window holds none of the taglines before
// (behind an over-long tagline, or after more than forty taglines of no lines).
TEST_F(ScreenBuilderTest, FromTaglinesOfNoLinesAtTheEndTheLastTaglineWithLinesIsShown) {
  const std::vector<Tagline> two_then_empty = {Lines(1, "a"), Lines(1, "b"), {{}}, {{}}};
  const std::vector<Tagline> long_then_empty = {Lines(1, "a"), Lines(130, "long"), {{}}, {{}}};
  std::vector<Tagline> many_empty = {Lines(1, "a"), Lines(2, "b")};
  many_empty.resize(2 + 45);
  struct Case {
    const std::vector<Tagline>* db;
    int32_t current;
    int32_t shown;
    std::string first_line;
  };
  for (const Case& c : {Case{&two_then_empty, 3, 1, "b0"}, Case{&two_then_empty, 2, 1, "b0"},
                        Case{&two_then_empty, 1, 1, "b0"}, Case{&long_then_empty, 3, 1, "long0"},
                        Case{&many_empty, 46, 1, "b0"}, Case{&many_empty, 10, 1, "b0"}}) {
    NewProgram();
    NameDatabase();
    WriteDatabase(*c.db);
    StartEditing();
    Build(c.current);
    EXPECT_EQ(program->run.CurrentRecord, c.shown) << c.current;
    ASSERT_GE(Editor(*program).area.LastScreenRow, 2) << c.current;
    EXPECT_EQ(EditRows()[0], "#" + std::to_string(c.shown)) << c.current;
    EXPECT_EQ(EditRows()[1], c.first_line) << c.current;
  }
  // With no tagline of any lines the area stays blank.
  NewProgram();
  NameDatabase();
  WriteDatabase({{{}}, {{}}});
  StartEditing();
  Build(1);
  EXPECT_EQ(Editor(*program).area.LastScreenRow, 0);
  EXPECT_EQ(program->run.CurrentRecord, 1);
}

TEST_F(ScreenBuilderTest, RowsOfATaglineTooLongForTheWindowAreMarkedReadOnly) {
  WriteDatabase({Lines(1, "a"), Lines(130, "long"), Lines(1, "c")});
  StartEditing();
  Build(0);
  std::vector<std::string> want = {"#0", "a0", "#1"};
  for (int i = 0; i < 14; ++i) want.push_back("long" + std::to_string(i));
  EXPECT_EQ(EditRows(), want);
  EXPECT_FALSE(Editor(*program).area.RowReadOnly[2]);
  EXPECT_FALSE(Editor(*program).area.RowReadOnly[3]);
  for (int r = 4; r <= 17; ++r) EXPECT_TRUE(Editor(*program).area.RowReadOnly[r]) << r;
  EXPECT_EQ(EditRow(3).substr(32, 3), "130");  // its own size in the header
  // Moving on past it reaches the tagline after it.
  Build(2);
  EXPECT_EQ(EditRows(), (std::vector<std::string>{"#2", "c0"}));
  EXPECT_FALSE(Editor(*program).area.RowReadOnly[2]);
  // And back onto it: it starts the area, read-only.
  Build(1);
  EXPECT_EQ(EditRows()[0], "#1");
  EXPECT_EQ(Editor(*program).area.LastScreenRow, 1 + kReadOnlyLines);
  EXPECT_TRUE(Editor(*program).area.RowReadOnly[2]);
  EXPECT_TRUE(Editor(*program).area.RowReadOnly[1 + kReadOnlyLines]);
}

TEST_F(ScreenBuilderTest, PaintScreenWritesAllCellsOfRows6To24) {
  WriteDatabase({{{"hello"}}});
  StartEditing();
  Build(0);
  screen().WriteAt(1, 24, "left over");
  PaintScreen(*program);
  EXPECT_EQ(screen().Cell(1, 6), kHeaderMark);
  EXPECT_EQ(Row(6).substr(1), EditRow(1).substr(1));
  EXPECT_EQ(Row(7), "hello");
  EXPECT_EQ(Row(24), "");
}

}  // namespace
}  // namespace quipster::testing
