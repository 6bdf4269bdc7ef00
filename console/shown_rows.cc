// The window of rows a short terminal shows.
#include "console/shown_rows.h"

#include <algorithm>

namespace quipster {
namespace {

bool HasText(const ScreenModel& screen, int row) {
  const uint8_t* cells = screen.RowCells(row);
  return std::any_of(cells, cells + kScreenColumns,
                     [](uint8_t code) { return code != ' ' && code != 0; });
}

}  // namespace

int FirstShownRow(const ScreenModel& screen, int height) {
  height = std::clamp(height, 1, kScreenRows);
  if (height == kScreenRows) return 1;
  // text_above[r]: how many of the rows 1 to r hold text.
  int text_above[kScreenRows + 1] = {};
  // Running totals, so that each window's count below takes one subtraction.
  for (int row = 1; row <= kScreenRows; ++row) {
    text_above[row] = text_above[row - 1] + (HasText(screen, row) ? 1 : 0);
  }
  int cursor_row = screen.CursorRow();
  // The window must hold the cursor and stay within rows 1 to 25: with the cursor on row 21 and a
  // height of 22, its first row can be 1 to 4.
  int lowest = std::max(1, cursor_row - height + 1);
  int highest = std::min(cursor_row, kScreenRows - height + 1);
  int best = lowest;
  int best_text = -1;
  for (int first = lowest; first <= highest; ++first) {
    int text = text_above[first + height - 1] - text_above[first - 1];
    // Going down the screen, >= hands a tie to the lower window; on a blank screen every window
    // ties at 0, so the lowest wins.
    if (text >= best_text) {
      best = first;
      best_text = text;
    }
  }
  return best;
}

}  // namespace quipster
