// The interactive database menu: the title, four items and a marker that moves while the menu
// waits. Returns on Esc with the screen cleared and the cursor at column 1, row 5.
#pragma once

#include <cstdint>

#include "program/program.h"

namespace quipster {

// The frame line of row 20 that the waiting marker moves along.
inline constexpr const char* kMarkerRow = "*******                        *******";

// The waiting marker: one step per key test that finds nothing.
struct WaitingMarker {
  int32_t idle = 0;        // key tests so far, back to 0 after each sweep
  uint8_t character = 62;  // ">"
  // One key test that found no key: every thousandth one redraws the marker one column on.
  void Step(ScreenModel& screen);
};

// The marker characters in turn, code page 437: > >> ~~ o" epsilon and the right arrow.
inline constexpr uint8_t kMarkerCycle[] = {62, 175, 247, 148, 238, 26};

void RunDatabaseMenu(Program& program);

}  // namespace quipster
