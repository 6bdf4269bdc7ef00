// Test helpers: a window of line slots laid out as a load would leave it, and a compact view of
// its slots for comparing whole windows in one expectation.
#pragma once

#include <string>
#include <vector>

#include "editor/editor_state.h"

namespace quipster::testing {

// Taglines of the given sizes from record `first_record` and line record `first_line` on, each
// line's text "r<record>l<line>"; every later slot empty.
inline void LoadSlots(EditorState& editor, const std::vector<int>& sizes, int32_t first_record = 0,
                      int32_t first_line = 0) {
  for (LineSlot& slot : editor.EditWindow) slot = LineSlot();
  int k = 0;
  int32_t record = first_record;
  int32_t line = first_line;
  for (int size : sizes) {
    for (int t = 1; t <= size && k < kWindowSlots; ++t, ++k) {
      LineSlot& slot = editor.EditWindow[k];
      slot.RecordNo = slot.LoadedRecordNo = record;
      slot.FirstLine = slot.LoadedFirstLine = line;
      slot.LineNo = static_cast<int16_t>(t);
      slot.LineCount = static_cast<int16_t>(size);
      slot.UseCount = record * 10;
      slot.Text.Set("r" + std::to_string(record) + "l" + std::to_string(t));
    }
    ++record;
    line += size;
  }
}

// One string per used slot: "RecordNo/LoadedRecordNo FirstLine/LoadedFirstLine LineNo of
// LineCount text".
inline std::vector<std::string> SlotView(const EditorState& editor) {
  std::vector<std::string> view;
  for (const LineSlot& slot : editor.EditWindow) {
    if (!slot.Used()) break;
    view.push_back(std::to_string(slot.RecordNo) + "/" + std::to_string(slot.LoadedRecordNo) + " " +
                   std::to_string(slot.FirstLine) + "/" + std::to_string(slot.LoadedFirstLine) +
                   " " + std::to_string(slot.LineNo) + " of " + std::to_string(slot.LineCount) +
                   " " + std::string(slot.Text.Text()));
  }
  return view;
}

// Every slot after the used ones is empty.
inline bool TailEmpty(const EditorState& editor) {
  size_t k = 0;
  while (k < editor.EditWindow.size() && editor.EditWindow[k].Used()) ++k;
  for (; k < editor.EditWindow.size(); ++k) {
    if (editor.EditWindow[k].LineCount != 0 || editor.EditWindow[k].FirstLine != 0) return false;
  }
  return true;
}

}  // namespace quipster::testing
