// The editor's key table: which command each key runs. A command is a function of the Program
// that reads what it needs from Editor(program); adding one is adding its row here.
#pragma once

#include <cstdint>

#include "editor/editor_state.h"
#include "program/program.h"

namespace quipster {

// Runs the command of key code `code` (code 0, the start of an extended key, is read by the
// caller); printable codes 32 to 126 are typed. Keys without a command do nothing.
void RunKey(Program& program, uint8_t code);
// Runs the command of the extended key with scan code `scan`.
void RunExtendedKey(Program& program, uint8_t scan);

}  // namespace quipster
