// The editing keys that change the text of the cursor row: deleting a character, the character
// left of the cursor (joining with the line above at column 1), a word, the text before or after
// the cursor, putting back what was deleted, and splitting the line in two. All but the split
// work on the editing area only and mark it with LineDirty; the split adds a line to the
// tagline in the window at once.
#pragma once

#include <string_view>

#include "editor/editor_state.h"
#include "editor/undelete_stack.h"
#include "program/program.h"

namespace quipster {

// Del and ^G: the character under the cursor; never joins the next line.
void DeleteCharacter(Program& program);
// BackSpace: the character left of the cursor (shifting the rest in insert mode, blanking it in
// overwrite mode); in column 1 the row joins the end of the line above when both fit in 79
// characters. In column 1 of a tagline's first line nothing joins and the cursor stays.
void DeleteLeft(Program& program);
// Ctrl+BackSpace: from the start of the line to the cursor.
void DeleteToLineStart(Program& program);
// Alt+Y and Ctrl+Del: from the cursor to the end of the line; the length becomes the cursor's
// column.
void DeleteToLineEnd(Program& program);
// ^T: from the cursor to the start of the next word.
void DeleteWord(Program& program);
// ^U: puts the newest deleted text back at the cursor. Refused with the tone when the line would
// pass 80 characters.
void Undelete(Program& program);
// Enter (move_to_new_line) and ^N: splits the line at the cursor; the rest becomes a new line of
// the same tagline. Enter writes the window back and moves the cursor to column 1 of the new
// line; ^N leaves the cursor where it was. Refused with the tone when the tagline already has
// the most lines a tagline may have.
void SplitLine(Program& program, bool move_to_new_line);

}  // namespace quipster
