// The editing area: BuildScreen lays the window out as rows with a header row in front of
// every tagline; PaintScreen copies the rows to screen rows 6 to 24.
#pragma once

#include "driver/program.h"

namespace quipster {

// Keeps CurrentRecord inside the window (flushing and reloading it when it is not), fills
// ScreenLines from CurrentRecord on, sets LastShownRecord and LastScreenRow. Writes nothing to
// the screen.
void BuildScreen(Program& program);
// Writes all 19 x 80 cells of ScreenLines to screen rows 6 to 24.
void PaintScreen(Program& program);
// The header row of a slot: code 2, " Record: ", the numbers and the date, cut at 80.
EditLine HeaderRow(const LineSlot& slot);

}  // namespace quipster
