// Typing a character into the editing area: overwrite or insert at the cursor, and in insert
// mode word wrap, which moves the last word of a row that would pass 80 characters to the start
// of the next line of the same tagline, or to a new line when that one has no room.
#pragma once

#include "program/program.h"

namespace quipster {

// Puts `key` (a printable character) into the cursor row at the cursor. A row of 80 characters
// without a blank cannot be wrapped: insert mode refuses it with the tone and changes nothing.
void TypeCharacter(Program& program, char key);

}  // namespace quipster
