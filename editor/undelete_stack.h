// The undelete stack that every deleting key fills and ^U empties again.
#pragma once

#include <string_view>

#include "editor/editor_state.h"

namespace quipster {

// The undelete stack: element 50 the newest. A push drops the oldest text; a pop keeps
// element 0, so the oldest text stays available.
void PushUndelete(EditorState& editor, std::string_view text);
void PopUndelete(EditorState& editor);

}  // namespace quipster
