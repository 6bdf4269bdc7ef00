// The last search hit (^Q F, ^L) as the commands that add and remove taglines and lines see it.
#pragma once

#include <cstdint>

#include "editor/editor_state.h"

namespace quipster {

// The last search hit follows the taglines and lines that ^K R and ^Y add and remove in front of
// it, so that ^L goes on just after it; when its own tagline or line goes, ^L goes on from the
// start of the tagline or line that takes its place. Nothing changes without a hit.
void HitAfterTaglineAdded(EditorState& editor, int32_t record);
void HitAfterTaglineRemoved(EditorState& editor, int32_t record);
void HitAfterLineRemoved(EditorState& editor, int32_t record, int line);

}  // namespace quipster
