/*
 * Draws the database menu's fixed text by writing each piece at a set column and row of the
 * program's screen model, with no state of its own. The title takes its name and directory from
 * the run state, so SplitDatabaseName must have filled those first. The frame leaves a gap that
 * the item rows fill, so the menu loop can redraw title and items on each pass without redrawing
 * the frame.
 */
#include "menu/menu_screens.h"

namespace quipster {
namespace {

// Each text is 38 characters wide in both tables, so either form fully overwrites the other.
constexpr std::string_view kHighlighted[kMenuItems] = {
    "*** < Edit/View the current DBase > **",
    "*** < Change the current Database > **",
    "*** < Compute statistical info.   > **",
    "*** < Merge separate DataBases    > **",
};
constexpr std::string_view kPlain[kMenuItems] = {
    "***   Edit/View the current DBase   **",
    "***   Change the current Database   **",
    "***   Compute statistical info.     **",
    "***   Merge separate DataBases      **",
};
constexpr int kFirstItemRow = 14;
constexpr int kTitleWidth = 79;

// 79 characters alternating the two slashes, starting with `first`.
std::string SlashRow(char first, char second) {
  std::string row(kTitleWidth, first);
  // The width is odd, so `first` stands at both ends: indexes 0 and 78.
  for (size_t i = 1; i < row.size(); i += 2) row[i] = second;
  return row;
}

}  // namespace

void ClearRows(ScreenModel& screen, int first, int last) {
  for (int row = first; row <= last; ++row) {
    screen.GotoXY(1, row);
    screen.ClearToEndOfLine();
  }
}

std::string RightAligned(std::string_view text, size_t width) {
  // Cutting here also keeps the subtraction below from wrapping around; "Test1" in 8 gets three
  // leading spaces.
  if (text.size() >= width) return std::string(text.substr(0, width));
  return std::string(width - text.size(), ' ') + std::string(text);
}

void ShowTitleLines(Program& program) {
  ScreenModel& screen = program.screen();
  std::string version = "Quipster Version 1.04";
  // The padding wipes what a menu item left on row 1, which the menu's ClearRows from row 5 does
  // not reach.
  version.resize(kTitleWidth, ' ');
  screen.WriteAt(1, 1, version);
  screen.WriteAt(1, 2, SlashRow('\\', '/'));
  screen.WriteAt(1, 4, SlashRow('/', '\\'));
  // A long path runs on into row 4 at most; a deeper directory is cut there rather than
  // overwriting the rows below.
  const NameString shown_path = program.run.DatabaseDir.view();
  // The fixed-width name keeps the path at column 49: 18 + 8 + 22 characters precede it.
  std::string title = "Current Database: " + RightAligned(program.run.DatabaseBase, 8) +
                      "        Current Path: " + shown_path.str();
  screen.WriteAt(1, 3, title);
}

void ShowMenuFrame(Program& program) {
  ScreenModel& screen = program.screen();
  const std::string stars(38, '*');
  const std::string side = "***                                 **";
  screen.WriteAt(20, 10, stars);
  screen.WriteAt(20, 11, "****** Quipster Database System ******");
  screen.WriteAt(20, 12, stars);
  screen.WriteAt(20, 13, side);
  screen.WriteAt(20, 18, side);
  screen.WriteAt(20, 19, stars);
  screen.WriteAt(20, 20, "*******                        *******");
  screen.WriteAt(20, 21, stars);
  screen.WriteAt(20, 23, "<CR> to execute a selection");
  screen.WriteAt(20, 24, " ESC to exit database system");
}

void ShowMenuItems(Program& program, int selection) {
  for (int item = 1; item <= kMenuItems; ++item) {
    // Item 4 lands on row 17, just above the frame's row 18; a selection outside 1 to 4 highlights
    // nothing.
    program.screen().WriteAt(20, kFirstItemRow + item - 1,
                             item == selection ? kHighlighted[item - 1] : kPlain[item - 1]);
  }
}

}  // namespace quipster
