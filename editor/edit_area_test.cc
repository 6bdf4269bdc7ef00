// The editing area's answers by area row, on a hand-made layout: where its rows are on the
// screen, which header a row belongs to, and where the cursor may stand.
#include "editor/edit_area.h"

#include <gtest/gtest.h>

namespace quipster {
namespace {

EditLine Header() {
  EditLine line;
  line.Set("\x02 Record:");
  line.header = true;
  return line;
}

EditLine Text(const char* text) {
  EditLine line;
  line.Set(text);
  return line;
}

// Rows 1 to 5 in use: a header, two lines, a header, one line; a header-looking row after the
// rows in use, left from an earlier screen.
EditArea TwoTaglines() {
  EditArea area;
  area.Row(1) = Header();
  area.Row(2) = Text("one");
  area.Row(3) = Text("two");
  area.Row(4) = Header();
  area.Row(5) = Text("three");
  area.Row(7) = Header();
  area.LastScreenRow = 5;
  return area;
}

TEST(EditAreaTest, AreaRowsAreScreenRowsSixToTwentyFour) {
  EXPECT_EQ(EditArea::ScreenRowOf(1), 6);
  EXPECT_EQ(EditArea::ScreenRowOf(kEditRows), 24);
  EXPECT_EQ(EditArea::AreaRowOf(6), 1);
  EXPECT_EQ(EditArea::AreaRowOf(24), kEditRows);
  EditArea area = TwoTaglines();
  area.PutCursorOn(3);
  EXPECT_EQ(area.CursorRow, 8);
  EXPECT_EQ(area.CursorLine().Text(), "two");
  EXPECT_EQ(area.LineAboveCursor().Text(), "one");
  EXPECT_TRUE(IsHeaderRow(area.LineBelowCursor()));
  area.StepCursor(2);
  EXPECT_EQ(area.CursorAreaRow(), 5);
}

TEST(EditAreaTest, HeaderRowAtOrAboveCountsOnlyTheRowsInUse) {
  const EditArea area = TwoTaglines();
  struct Case {
    int row;
    int header;
  };
  for (const Case& c : {Case{1, 1}, Case{3, 1}, Case{4, 4}, Case{5, 4}, Case{7, 4},
                        Case{kEditRows + 3, 4}, Case{0, 0}}) {
    EXPECT_EQ(area.HeaderRowAtOrAbove(c.row), c.header) << "row " << c.row;
  }
  EXPECT_EQ(EditArea().HeaderRowAtOrAbove(5), 0) << "a blank area has no header";
}

TEST(EditAreaTest, TheCursorsTaglineRowIsKeptWithinTheArea) {
  EditArea area = TwoTaglines();
  area.Row(7) = EditLine();  // blank after the rows in use, as BuildScreen leaves them
  struct Case {
    int screen_row;
    int tagline_row;
  };
  for (const Case& c : {Case{6, 1}, Case{8, 1}, Case{9, 4}, Case{10, 4}, Case{5, 1}, Case{30, 4}}) {
    area.CursorRow = c.screen_row;
    EXPECT_EQ(area.TaglineRowOfCursor(), c.tagline_row) << "screen row " << c.screen_row;
  }
}

TEST(EditAreaTest, TheCursorStandsOnTextRowsInUseAndOnReadOnlyOnesOnlyWhenAllAre) {
  EditArea area = TwoTaglines();
  struct Case {
    int row;
    bool may;
  };
  for (const Case& c : {Case{1, false}, Case{2, true}, Case{4, false}, Case{5, true},
                        Case{6, false}, Case{0, false}}) {
    EXPECT_EQ(area.CursorMayStandOn(c.row), c.may) << "row " << c.row;
  }
  area.RowReadOnly[5] = true;
  EXPECT_FALSE(area.CursorMayStandOn(5)) << "read-only while rows 2 and 3 take edits";
  area.RowReadOnly[2] = area.RowReadOnly[3] = true;
  EXPECT_TRUE(area.CursorMayStandOn(5)) << "every text row read-only: the cursor has to stand";
  EXPECT_EQ(area.RowLength(5), 5);
  EXPECT_EQ(area.RowLength(6), 0) << "a row after the rows in use counts as empty";
}

TEST(EditAreaTest, ACursorBelowTheRowsInUseGoesUpOntoTheLast) {
  EditArea area = TwoTaglines();
  area.PutCursorOn(9);
  area.PullCursorUpToLastRow();
  EXPECT_EQ(area.CursorAreaRow(), 5);
  area.PutCursorOn(3);
  area.PullCursorUpToLastRow();
  EXPECT_EQ(area.CursorAreaRow(), 3);
}

}  // namespace
}  // namespace quipster
