/*
 * Draws a fixed table of key descriptions straight onto the screen over the editing area, then
 * blocks until a key arrives. The rows are blanked first, since the entries overwrite only their
 * own cells. The wait only tests for a key and never reads it, so a key already waiting ends the
 * help at once.
 */
#include "editor/commands/help_screen.h"

#include <string>

#include "editor/screen_builder.h"

namespace quipster {
namespace {

// One text at a fixed screen place, column and row counted from 1. Nothing wraps or clips it, so
// it must end before its neighbour: on row 20 the entries start at columns 2, 22 and 43.
struct HelpEntry {
  int column;
  int row;
  const char* text;
};

// In the order they are written. \x18 to \x1b are the arrow glyphs (up, down, right, left).
constexpr HelpEntry kHelpEntries[] = {
    {9, 6, "\x18 -or- ^E => Cursor Up"},
    {9, 7, "\x19 -or- ^X => Cursor Dn"},
    {9, 8, "\x1a -or- ^D => Cursor Rt"},
    {9, 9, "\x1b -or- ^S => Cursor Lt"},
    {43, 6, "^\x1a  -or- ^F => Word Right"},
    {43, 7, "^\x1b  -or- ^A => Word Left"},
    {42, 8, "PgUp -or- ^R => Screen Up"},
    {42, 9, "PgDn -or- ^C => Screen Dn"},
    {43, 10, "Ins -or- ^V => Insert Toggle"},
    {6, 11, "Home -or- ^Q-S => Start of Line"},
    {6, 12, "End  -or- ^Q-D => End of Line"},
    {6, 13, "Del -or- ^G => Delete character"},
    {42, 12, "^Del -or-"},
    {43, 13, "@Y  -or-"},
    {42, 14, "^Q-Y  =>  Delete to End of Line"},
    {42, 16, "^End  -or- ^Q-C => End of File"},
    {42, 17, "^Home -or- ^Q-R => Start of File"},
    {43, 18, "Esc  => Abort Changes and Exit"},
    {43, 19, "^K-D => Save  Changes and Exit"},
    {1, 15, "^K-R => Insert/Add a Tagline"},
    {1, 16, "^Q-I => Goto Record number"},
    {1, 17, "^Q-X => Goto Bottom of current column"},
    {1, 18, "^Q-E => Goto Top of current column"},
    {1, 19, "^Q-F => Find text"},
    {22, 20, "^U => Derase text"},
    {22, 21, "^T => Word Delete"},
    {43, 20, "BackSpace => Delete Character Left"},
    {42, 21, "^BackSpace => Delete to Start of Line"},
    {2, 22, "^Y  => Delete line and/or record"},
    {2, 20, "^Z  => Scroll up"},
    {2, 21, "^W  => Scroll Dn"},
    {2, 23, "^N  => Insert CR at cursor and leave cursor at current location"},
    {2, 24, "CR  => Insert CR at cursor and move cursor to next line"},
};

// Pause between two key tests; it keeps the wait from spinning, and a key may go unnoticed for
// about this long.
constexpr int kKeyTestMs = 100;

}  // namespace

void ShowEditorHelp(Program& program) {
  ScreenModel& screen = program.screen();
  for (int row = 5; row <= 24; ++row) {
    // Clearing starts at the cursor, so column 1 is needed to blank the whole row.
    screen.GotoXY(1, row);
    screen.ClearToEndOfLine();
  }
  for (const HelpEntry& entry : kHelpEntries) screen.WriteAt(entry.column, entry.row, entry.text);
  // The key is left waiting: the key loop reads it next as a command.
  while (!program.console.KeyPressed()) program.console.Delay(kKeyTestMs);
  PaintScreen(program);
}

}  // namespace quipster
