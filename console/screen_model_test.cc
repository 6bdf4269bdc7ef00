/*
 * Checks the screen model's writing, scrolling and clearing rules through a table: each case acts
 * on a fresh screen, then one row and the cursor position are compared. A separate test reads
 * single cells to show that bytes are stored as given.
 */
#include "console/screen_model.h"

#include <gtest/gtest.h>

namespace quipster {
namespace {

struct ScreenCase {
  const char* name;
  void (*act)(ScreenModel&);
  int row;
  const char* expected_row;
  int cursor_column;
  int cursor_row;
};

const ScreenCase kScreenCases[] = {
    {"write at cursor", [](ScreenModel& s) { s.WriteAt(5, 3, "abc"); }, 3, "    abc", 8, 3},
    {"line end goes to column 1 of the next row",
     [](ScreenModel& s) {
       s.WriteAt(10, 2, "x");
       // The cursor stands at column 11 of row 2 after the x, so y lands there and only z reaches
       // row 3.
       s.WriteLine("y");
       s.Write("z");
     },
     3, "z", 2, 3},
    {"writing past column 80 goes on at the next row",
     [](ScreenModel& s) {
       s.GotoXY(79, 1);
       // a and b fill columns 79 and 80; c wraps to column 1 of row 2.
       s.Write("abc");
     },
     2, "c", 2, 2},
    {"a line end on row 25 scrolls up",
     [](ScreenModel& s) {
       s.WriteAt(1, 2, "second");
       s.GotoXY(1, 25);
       // The scroll lifts row 2 to row 1, where the case looks for it.
       s.WriteLine("last");
     },
     1, "second", 1, 25},
    {"scrolled text moves up one row",
     [](ScreenModel& s) {
       s.GotoXY(1, 25);
       s.WriteLine("last");
     },
     24, "last", 1, 25},
    {"writing the last cell scrolls", [](ScreenModel& s) { s.WriteAt(80, 25, "!"); }, 24,
     "                                                                               !", 1, 25},
    {"clear to end of line keeps what is left of the cursor",
     [](ScreenModel& s) {
       s.WriteAt(1, 4, "keep this part");
       s.GotoXY(5, 4);
       s.ClearToEndOfLine();
     },
     4, "keep", 5, 4},
    {"clear screen homes the cursor",
     [](ScreenModel& s) {
       s.WriteAt(3, 3, "gone");
       s.ClearScreen();
     },
     3, "", 1, 1},
    {"a position off the screen is ignored",
     [](ScreenModel& s) {
       s.GotoXY(7, 7);
       // This move and the next are ignored, so x lands at column 7, row 7.
       s.GotoXY(81, 1);
       s.GotoXY(1, 26);
       s.Write("x");
     },
     7, "      x", 8, 7},
};

TEST(ScreenModelTest, ClassicConsoleRules) {
  for (const ScreenCase& c : kScreenCases) {
    ScreenModel screen;
    c.act(screen);
    EXPECT_EQ(screen.Row(c.row), c.expected_row) << c.name;
    EXPECT_EQ(screen.CursorColumn(), c.cursor_column) << c.name;
    EXPECT_EQ(screen.CursorRow(), c.cursor_row) << c.name;
  }
}

TEST(ScreenModelTest, StoresBytesUntranslated) {
  ScreenModel screen;
  // 0xAF is 175, beyond a signed char's range, so Cell must return it unsigned to match.
  screen.Write("\x02\x18\xAF");
  EXPECT_EQ(screen.Cell(1, 1), 2);
  EXPECT_EQ(screen.Cell(2, 1), 24);
  EXPECT_EQ(screen.Cell(3, 1), 175);
}

}  // namespace
}  // namespace quipster
