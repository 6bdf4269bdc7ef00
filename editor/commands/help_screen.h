// The editor's help screen: the list of its keys in place of the editing area until a key is
// pressed.
#pragma once

#include "editor/editor_state.h"
#include "program/program.h"

namespace quipster {

// Clears rows 5 to 24, lists the keys, waits until a key is waiting (leaving it for the key
// loop, which acts on it as a command) and paints the editing area back. Changes no editor
// state.
void ShowEditorHelp(Program& program);

}  // namespace quipster
