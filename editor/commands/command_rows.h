// Small pieces that the record-level editor commands (^K R, ^Y, ^Q, ^L) share: the prompt line
// on row 5 and the slots a tagline takes in the window.
#pragma once

#include <string_view>

#include "editor/editor_state.h"
#include "program/program.h"

namespace quipster {

inline constexpr int kPromptRow = 5;

// Clears row 5 from column 1 to its end; the cursor is left at column 1.
inline void ClearPromptRow(Program& program) {
  program.screen().GotoXY(1, kPromptRow);
  program.screen().ClearToEndOfLine();
}

// Clears row 5 and writes the text at its column 1, cut at column 80 so that a long search text
// never runs on into the editing area.
inline void ShowPrompt(Program& program, std::string_view text) {
  ClearPromptRow(program);
  program.screen().Write(text.substr(0, kLineCells));
}

// The first slot whose RecordNo is not below `record` among the used slots, or kWindowSlots.
inline int FirstSlotFrom(const EditorState& editor, int32_t record) {
  for (int k = 0; k < kWindowSlots && editor.EditWindow[k].Used(); ++k) {
    if (editor.EditWindow[k].RecordNo >= record) return k;
  }
  return kWindowSlots;
}

// The slot of line 1 of tagline `record`, or -1 when the window does not hold it.
inline int SlotOfTagline(const EditorState& editor, int32_t record) {
  int k = FirstSlotFrom(editor, record);
  if (k < kWindowSlots && editor.EditWindow[k].RecordNo == record) return k;
  return -1;
}

// The highest used slot, or -1 when the window is empty.
inline int LastUsedSlot(const EditorState& editor) {
  int k = -1;
  while (k + 1 < kWindowSlots && editor.EditWindow[k + 1].Used()) ++k;
  return k;
}

}  // namespace quipster
