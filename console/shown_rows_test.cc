/*
 * Checks the choice of window on screens built in a ScreenModel, without a terminal. A table gives
 * the rows with text, the cursor's row, the height and the expected first row; one test draws and
 * checks each entry, and a second covers cells that hold code 0.
 */
#include "console/shown_rows.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace quipster {
namespace {

// Rows from..to (inclusive) hold text.
using Rows = std::pair<int, int>;

struct WindowCase {
  const char* name;
  std::initializer_list<Rows> text;
  int cursor_row;
  int height;
  int first;
};

// Worked through for the menu at 22 rows: windows from rows 1, 2 and 3 each show 16 rows with
// text, the one from row 4 only 15, so the lowest of the tied three, 3, is expected.
const WindowCase kWindowCases[] = {
    // The menu: title rows 1-4, the frame 10-21, the help lines 23-24, the cursor on row 21.
    {"menu, 25 rows", {{1, 4}, {10, 21}, {23, 24}}, 21, 25, 1},
    {"menu, 24 rows: all its rows", {{1, 4}, {10, 21}, {23, 24}}, 21, 24, 1},
    {"menu, 23 rows: the help lines stay, the version row goes",
     {{1, 4}, {10, 21}, {23, 24}},
     21,
     23,
     2},
    {"menu, 22 rows: from the database row to the help lines",
     {{1, 4}, {10, 21}, {23, 24}},
     21,
     22,
     3},
    // The editor: title and status rows 1-4, the editing area from row 6.
    {"editor with a full area, cursor at the top", {{1, 4}, {6, 24}}, 7, 22, 3},
    {"editor with a full area, cursor at the bottom", {{1, 4}, {6, 24}}, 24, 22, 3},
    {"editor with a short area keeps the title", {{1, 4}, {6, 12}}, 7, 22, 1},
    {"editor answering on the prompt row", {{1, 5}, {6, 24}}, 5, 22, 3},
    {"editor, 24 rows, full area", {{1, 4}, {6, 24}}, 7, 24, 1},
    // Output that scrolls: the cursor on the last row.
    {"scrolling output", {{1, 24}}, 25, 22, 4},
    {"scrolling output, 24 rows", {{1, 24}}, 25, 24, 2},
    {"text written from the top", {{1, 9}}, 10, 22, 1},
    {"cursor on row 1 of a full screen", {{1, 25}}, 1, 22, 1},
    {"blank screen: the lowest window", {}, 12, 22, 4},
    {"text only at the bottom", {{20, 25}}, 6, 22, 4},
    {"text only at the top, cursor low", {{1, 3}}, 23, 22, 2},
};

TEST(ShownRowsTest, WindowHoldsTheCursorAndTheMostText) {
  for (const WindowCase& c : kWindowCases) {
    SCOPED_TRACE(c.name);
    ScreenModel screen;
    for (Rows rows : c.text) {
      for (int row = rows.first; row <= rows.second; ++row) screen.WriteAt(3, row, "text");
    }
    // Placed after the text, so the cursor's row is the case's own whatever the writes did to it.
    screen.GotoXY(40, c.cursor_row);
    int first = FirstShownRow(screen, c.height);
    EXPECT_EQ(first, c.first);
    // These two bounds also catch a table entry whose expected window would miss the cursor.
    EXPECT_LE(first, c.cursor_row);
    EXPECT_GE(first + c.height - 1, c.cursor_row);
  }
}

// With the cursor on row 10 the first row can be 1 to 4. If the zeros on row 1 counted as text,
// the window from row 1 would win; as blanks they leave a tie, which goes to 4.
TEST(ShownRowsTest, CodeZeroCountsAsBlank) {
  ScreenModel screen;
  screen.WriteAt(1, 1, std::string(5, '\0'));
  screen.GotoXY(1, 10);
  EXPECT_EQ(FirstShownRow(screen, 22), 4);
}

}  // namespace
}  // namespace quipster
