// ^V and Ins: insert mode on or off. The key loop shows the mode on row 4 before each key.
#pragma once

#include "editor/editor_state.h"
#include "program/program.h"

namespace quipster {

void ToggleInsertMode(Program& program);

}  // namespace quipster
