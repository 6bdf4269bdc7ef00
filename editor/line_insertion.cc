#include "editor/line_insertion.h"

#include "editor/cursor_row.h"
#include "editor/editor_window.h"

namespace quipster {

namespace {

// Takes the last tagline out of a window that has just been loaded, without removing it from the
// files: the window's range ends in front of it, so the next write-back moves it with the rest
// of the files. Read-only slots (the first lines of a tagline too long for the window) are never
// written back and are simply let go.
void ReleaseLastTagline(EditorState& editor) {
  auto& window = editor.EditWindow;
  const LineSlot& last = window[kWindowSlots - 1];
  const bool read_only = last.ReadOnly;
  const int32_t loaded_from = last.LoadedRecordNo;
  for (int s = kWindowSlots - 1; s >= 0 && window[s].Used() && window[s].ReadOnly == read_only &&
                                 window[s].LoadedRecordNo == loaded_from;
       --s) {
    window[s].LineCount = 0;
    window[s].FirstLine = 0;
    window[s].ReadOnly = false;
  }
  if (read_only || editor.LoadedTaglines == 0) return;
  --editor.LoadedTaglines;
  editor.WindowEndRecord = editor.LoadedRecords[editor.LoadedTaglines];
  editor.WindowEndLine = editor.LoadedFirstLines[editor.LoadedTaglines];
}

}  // namespace

bool CanInsertLine(const Program& program) {
  const EditorState& editor = Editor(program);
  if (!CursorRowEditable(editor)) return false;
  int first = FirstSlotOf(editor, PlaceOfCursor(editor).record);
  return first >= 0 && editor.EditWindow[first].LineCount < kMaxTaglineLines;
}

bool InsertLine(Program& program, const EditLine& text) {
  if (!CanInsertLine(program)) return false;
  EditorState& editor = Editor(program);
  auto& window = editor.EditWindow;
  const CursorPlace place = PlaceOfCursor(editor);
  const int32_t tagline = place.record;
  const int line_no = place.line_no;
  int first = FirstSlotOf(editor, tagline);
  const int count = window[first].LineCount;

  // A full window: write it back first, so that no edit is lost when a tagline leaves it. The
  // reload starts where the screen does, so the screen stays as it is.
  if (window[kWindowSlots - 1].Used()) {
    FlushWindow(program);
    first = FirstSlotOf(editor, tagline);
    // The tagline itself fills the window up to its last slot: load the window again from it,
    // which leaves it room to grow. It then comes first on the screen.
    if (first < 0 || first + count == kWindowSlots) {
      program.run.CurrentRecord = tagline;
      LoadWindowAt(program);
      first = FirstSlotOf(editor, tagline);
      if (first != 0) return false;  // the files no longer hold it where the screen said
      // Shown from a later line on when it was so already (EditorState::ScrollRecord).
      const int skipped = editor.ScrollRecord == tagline ? editor.ScrollLine - 1 : 0;
      editor.area.PutCursorOn(1 + line_no - skipped);  // its header on row 1
    }
    // The tagline in the last slot leaves the window, and stays in the files.
    if (window[kWindowSlots - 1].Used()) ReleaseLastTagline(editor);
  }
  int last_used = first;
  while (last_used + 1 < kWindowSlots && window[last_used + 1].Used()) ++last_used;
  const int last = first + count - 1;

  // Every later slot one place on, its tagline one line further on in the line file.
  for (int s = last_used; s > last; --s) {
    window[s + 1] = window[s];
    ++window[s + 1].FirstLine;
  }
  // The tagline's lines after the cursor line one place on and numbered one higher.
  for (int s = last; s >= first + line_no; --s) {
    window[s + 1] = window[s];
    ++window[s + 1].LineNo;
  }
  // The new line shares the tagline's record fields.
  LineSlot& added = window[first + line_no];
  added = window[first + line_no - 1];
  added.Text = text;
  for (int c = added.Text.length; c < kLineCells; ++c) added.Text.cells[c] = ' ';
  added.LineNo = static_cast<int16_t>(line_no + 1);
  for (int s = first; s <= last + 1; ++s) window[s].LineCount = static_cast<int16_t>(count + 1);
  return true;
}

void TakeBackLine(Program& program, int32_t record, int line_no) {
  auto& window = Editor(program).EditWindow;
  const int first = FirstSlotOf(Editor(program), record);
  if (first < 0 || line_no < 1 || line_no > window[first].LineCount) return;
  const int count = window[first].LineCount;
  const int last = first + count - 1;
  int last_used = last;
  while (last_used + 1 < kWindowSlots && window[last_used + 1].Used()) ++last_used;
  for (int s = first; s <= last; ++s) window[s].LineCount = static_cast<int16_t>(count - 1);
  for (int s = first + line_no - 1; s < last; ++s) {
    window[s] = window[s + 1];
    --window[s].LineNo;
  }
  for (int s = last; s < last_used; ++s) {
    window[s] = window[s + 1];
    --window[s].FirstLine;
  }
  window[last_used].LineCount = 0;
  window[last_used].FirstLine = 0;
}

}  // namespace quipster
