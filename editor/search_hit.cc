#include "editor/search_hit.h"

namespace quipster {

void HitAfterTaglineAdded(EditorState& editor, int32_t record) {
  if (editor.LastFoundLine != 0 && editor.LastFoundRecord >= record) ++editor.LastFoundRecord;
}

void HitAfterTaglineRemoved(EditorState& editor, int32_t record) {
  if (editor.LastFoundLine == 0 || editor.LastFoundRecord < record) return;
  if (editor.LastFoundRecord > record) {
    --editor.LastFoundRecord;
  } else {
    // Column 0: the search goes on from column 1 of the first line of the next tagline.
    editor.LastFoundLine = 1;
    editor.LastFoundColumn = 0;
  }
}

void HitAfterLineRemoved(EditorState& editor, int32_t record, int line) {
  if (editor.LastFoundLine == 0 || editor.LastFoundRecord != record) return;
  if (line < editor.LastFoundLine) {
    --editor.LastFoundLine;
  } else if (line == editor.LastFoundLine) {
    editor.LastFoundColumn = 0;  // from column 1 of the line now in its place
  }
}

}  // namespace quipster
