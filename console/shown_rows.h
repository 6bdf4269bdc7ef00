// Which rows of the 80 x 25 screen a terminal with fewer rows shows: a window of consecutive
// rows that holds the cursor's row.
#pragma once

#include "console/screen_model.h"

namespace quipster {

// The smallest terminal the screens are shown on. Rows 4 to 22 are then always in view, so the
// prompt and message line (row 5), the menu and every working area with its cursor stay readable.
inline constexpr int kFewestShownRows = 22;

// The first model row of the window of `height` rows (at most 25) to show. Of the windows that
// hold the cursor's row, the one that shows the most rows with text; of those, the lowest, so
// that what the program wrote last and the help lines at the bottom stay in view rather than
// the title's top rows. It depends on the screen alone, so a screen looks the same however it
// was reached.
int FirstShownRow(const ScreenModel& screen, int height);

}  // namespace quipster
