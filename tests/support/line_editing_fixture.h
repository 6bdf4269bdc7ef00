// Tests of the editing keys on a window set up in memory: taglines placed into the slots as a
// load would place them, the editing area built from them, and readers for rows and slots.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/screen_builder.h"
#include "tests/support/test_program.h"

namespace quipster::testing {

using Taglines = std::vector<std::vector<std::string>>;

class WindowInMemoryTest : public ProgramTest {
 protected:
  // Fills the window with `taglines` as records first_record, first_record + 1, ... whose lines
  // start at line record `first_line`, shows them from the first one and puts the cursor on
  // (column, row) of the screen.
  void Show(const Taglines& taglines, int column = 1, int row = 7, int32_t first_record = 0,
            int32_t first_line = 0) {
    EditorState& editor = Editor(*program);
    int s = 0;
    int32_t line = first_line;
    for (size_t t = 0; t < taglines.size(); ++t) {
      for (size_t k = 0; k < taglines[t].size(); ++k, ++s) {
        LineSlot& slot = editor.EditWindow[s];
        slot.RecordNo = slot.LoadedRecordNo = first_record + static_cast<int32_t>(t);
        slot.FirstLine = slot.LoadedFirstLine = line;
        slot.LineNo = static_cast<int16_t>(k + 1);
        slot.LineCount = static_cast<int16_t>(taglines[t].size());
        slot.UseCount = 0;
        slot.Text.Set(taglines[t][k]);
      }
      line += static_cast<int32_t>(taglines[t].size());
    }
    for (; s < kWindowSlots; ++s) {
      editor.EditWindow[s].LineCount = 0;
      editor.EditWindow[s].FirstLine = 0;
    }
    program->run.CurrentRecord = first_record;
    BuildScreen(*program);
    PaintScreen(*program);
    editor.area.CursorColumn = column;
    editor.area.CursorRow = row;
  }

  EditorState& editor() { return Editor(*program); }
  EditLine& Area(int row) { return Editor(*program).area.ScreenLines[row - 5]; }  // by screen row
  std::string Text(int row) { return std::string(Area(row).Text()); }
  std::string Newest() { return Editor(*program).UndeleteStack[kUndeleteSlots - 1].str(); }
  const LineSlot& Slot(int s) { return Editor(*program).EditWindow[s]; }
  std::vector<std::string> SlotTexts() {
    std::vector<std::string> texts;
    for (const LineSlot& slot : Editor(*program).EditWindow) {
      if (!slot.Used()) break;
      texts.emplace_back(slot.Text.Text());
    }
    return texts;
  }
  int Tones() { return static_cast<int>(console.Tones().size()); }
};

}  // namespace quipster::testing
