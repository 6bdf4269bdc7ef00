#include "menu/database_menu.h"

#include "database/database_names.h"
#include "database/statistics.h"
#include "editor/tagline_editor.h"
#include "menu/change_database.h"
#include "menu/menu_screens.h"
#include "menu/merge_dialogue.h"

namespace quipster {
namespace {

constexpr int kTestsPerColumn = 1000;
constexpr int kTestsPerSweep = 24000;

uint8_t NextMarker(uint8_t character) {
  constexpr size_t n = sizeof kMarkerCycle;
  for (size_t i = 0; i < n; ++i) {
    if (kMarkerCycle[i] == character) return kMarkerCycle[(i + 1) % n];
  }
  return kMarkerCycle[0];
}

// Waits until a key is waiting, moving the marker. The key test paces itself, so the marker
// needs no delay of its own.
void WaitForKey(Program& program, WaitingMarker& marker) {
  while (!program.console.KeyPressed()) marker.Step(program.screen());
}

void RunItem(Program& program, int item) {
  switch (item) {
    case 1:
      TaglineEditor(program);
      break;
    case 2:
      ChangeDatabase(program);
      break;
    case 3:
      StatisticsReport(program);
      break;
    case 4:
      MergeDatabases(program);
      break;
    default:
      break;
  }
}

}  // namespace

void WaitingMarker::Step(ScreenModel& screen) {
  ++idle;
  int p = idle / kTestsPerColumn;
  if (p * kTestsPerColumn == idle) {
    screen.WriteAt(20, 20, kMarkerRow);
    screen.GotoXY(p + 26, 20);
    screen.WriteChar(character);
  }
  // Only a move counts as a change of the screen, so an idle menu is not redrawn for nothing.
  if (screen.CursorColumn() != 58 || screen.CursorRow() != 21) screen.GotoXY(58, 21);
  if (idle > kTestsPerSweep) {
    idle = 0;
    character = NextMarker(character);
  }
}

void RunDatabaseMenu(Program& program) {
  ScreenModel& screen = program.screen();
  Console& console = program.console;
  screen.ClearScreen();
  WaitingMarker marker;
  // The editor starts on its first text row.
  Editor(program).area.CursorColumn = 1;
  Editor(program).area.PutCursorOn(EditArea::kFirstTextRow);
  int selection = 1;
  if (!program.run.TaggingWanted) program.run.CurrentRecord = 0;
  ClearRows(screen, 5, 24);
  ShowMenuFrame(program);

  bool leave = false;
  while (!leave) {
    // An item may have changed the database; the title follows it.
    SplitDatabaseName(program);
    ShowTitleLines(program);
    ShowMenuItems(program, selection);
    WaitForKey(program, marker);
    uint8_t key = console.ReadKey();
    if (key == kKeyExtended) {
      uint8_t scan = console.ReadKey();
      if (scan == kScanUp) {
        selection = std::max(selection - 1, 1);
        // Item 3 is reached only with Down: up from 4 or 3 lands on 2.
        if (selection == 3) selection = 2;
      } else if (scan == kScanDown) {
        selection = std::min(selection + 1, kMenuItems);
      }
    } else if (key == kKeyEnter) {
      RunItem(program, selection);
      console.DiscardWaitingKeys();
      ClearRows(screen, 5, 24);
      ShowMenuFrame(program);
    } else if (key == kKeyEsc) {
      leave = true;
    }
  }
  screen.ClearScreen();
  screen.GotoXY(1, 5);
}

}  // namespace quipster
