#include "editor/key_table.h"

#include <span>

#include "editor/commands/add_tagline.h"
#include "editor/commands/cursor_movement.h"
#include "editor/commands/delete_line.h"
#include "editor/commands/help_screen.h"
#include "editor/commands/insert_mode.h"
#include "editor/commands/leaving.h"
#include "editor/commands/line_editing.h"
#include "editor/commands/quick_commands.h"
#include "editor/commands/typing.h"
#include "editor/editor_window.h"

namespace quipster {
namespace {

constexpr int kMessageRow = 5;

using Command = void (*)(Program&);
struct KeyCommand {
  uint8_t code;
  Command command;
};

void TwoKeyCommand(Program& program);

// ^K R works on the window: what the screen shows is carried into it first.
void CarryAndAddTagline(Program& program) {
  SyncScreenToWindow(program);
  AddTagline(program);
}

// clang-format off
constexpr KeyCommand kKeys[] = {
    {1, WordLeftInLine},                            // ^A
    {3, PageDown},                                  // ^C
    {4, CursorRight},                               // ^D
    {5, CursorUp},                                  // ^E
    {6, WordRightInLine},                           // ^F
    {7, DeleteCharacter},                           // ^G
    {8, DeleteLeft},                                // BackSpace
    {11, TwoKeyCommand},                            // ^K
    {12, FindNext},                                 // ^L
    {13, [](Program& p) { SplitLine(p, true); }},   // Enter
    {14, [](Program& p) { SplitLine(p, false); }},  // ^N
    {17, QuickCommand},                             // ^Q
    {18, PageUp},                                   // ^R
    {19, CursorLeft},                               // ^S
    {20, DeleteWord},                               // ^T
    {21, Undelete},                                 // ^U
    {22, ToggleInsertMode},                         // ^V
    {23, ScrollDown},                               // ^W
    {24, CursorDown},                               // ^X
    {25, DeleteLineOrTagline},                      // ^Y
    {26, ScrollUp},                                 // ^Z
    {27, AbortAndExit},                             // Esc
    {127, DeleteToLineStart},                       // Ctrl+BackSpace
};

constexpr KeyCommand kExtendedKeys[] = {
    {kScanAltY, DeleteToLineEnd},
    {kScanF1, ShowEditorHelp},
    {kScanHome, CursorHome},
    {kScanUp, CursorUp},
    {kScanPgUp, PageUp},
    {kScanLeft, CursorLeft},
    {kScanRight, CursorRight},
    {kScanEnd, CursorEnd},
    {kScanDown, CursorDown},
    {kScanPgDn, PageDown},
    {kScanIns, ToggleInsertMode},
    {kScanDel, DeleteCharacter},
    {kScanCtrlLeft, WordLeft},
    {kScanCtrlRight, WordRight},
    {kScanCtrlEnd, EndOfDatabase},
    {kScanCtrlHome, StartOfDatabase},
    {kScanCtrlDel, DeleteToLineEnd},
};

// The second key of ^K, in either case or as its control code.
constexpr KeyCommand kSecondKeys[] = {
    {'D', SaveAndExit}, {'d', SaveAndExit}, {4, SaveAndExit},
    {'R', CarryAndAddTagline}, {'r', CarryAndAddTagline}, {18, CarryAndAddTagline},
};
// clang-format on

// A code with two rows would run only the first one's command.
template <size_t N>
constexpr bool CodesDistinct(const KeyCommand (&table)[N]) {
  for (size_t i = 0; i < N; ++i) {
    for (size_t j = i + 1; j < N; ++j) {
      if (table[i].code == table[j].code) return false;
    }
  }
  return true;
}
static_assert(CodesDistinct(kKeys), "a key code has two commands");
static_assert(CodesDistinct(kExtendedKeys), "a scan code has two commands");
static_assert(CodesDistinct(kSecondKeys), "a key after ^K has two commands");

Command Find(std::span<const KeyCommand> table, uint8_t code) {
  for (const KeyCommand& key : table) {
    if (key.code == code) return key.command;
  }
  return nullptr;
}

// ^K: the second key is read whole, so an extended key after ^K does nothing at all instead of
// leaving its scan code to be typed.
void TwoKeyCommand(Program& program) {
  ScreenModel& screen = program.screen();
  screen.WriteAt(1, kMessageRow, "^K");
  uint8_t code = program.console.ReadKey();
  if (code == kKeyExtended) {
    program.console.ReadKey();
    return;
  }
  screen.GotoXY(3, kMessageRow);
  screen.WriteChar(code >= 'a' && code <= 'z' ? static_cast<uint8_t>(code - 'a' + 'A') : code);
  screen.GotoXY(4, kMessageRow);
  if (Command command = Find(kSecondKeys, code)) command(program);
}

}  // namespace

void RunKey(Program& program, uint8_t code) {
  if (Command command = Find(kKeys, code)) {
    command(program);
  } else if (code >= 32 && code <= 126) {
    TypeCharacter(program, static_cast<char>(code));
  }
}

void RunExtendedKey(Program& program, uint8_t scan) {
  if (Command command = Find(kExtendedKeys, scan)) command(program);
}

}  // namespace quipster
