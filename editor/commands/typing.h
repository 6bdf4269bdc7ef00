// Typing a character into the editing area: overwrite or insert at the cursor, and in insert
// mode word wrap, which moves the last word of a row that would pass 80 characters to the start
// of the next line of the same tagline, or to a new line when that one has no room.
#pragma once

#include "editor/editor_state.h"
#include "program/program.h"

namespace quipster {

// Puts `key` (a printable character) into the cursor row at the cursor. A row of 80 characters
// without a blank cannot be wrapped: insert mode refuses it with the tone and changes nothing.
// In insert mode no character typed is lost and no two words are joined: a cursor held at
// column 80 of a full row stands for the position after it, so a letter typed there moves the
// row's last word to the next line with it, and a blank typed at column 80 ends the row as a
// line end does (the cursor goes to column 1 of the next line, whose text moves on behind it).
void TypeCharacter(Program& program, char key);

}  // namespace quipster
