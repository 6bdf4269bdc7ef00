/*
 * Deletes an EditorState here, where the included header makes its type complete.
 */
#include "editor/editor_state.h"

namespace quipster {

void EditorStateDeleter::operator()(EditorState* state) const { delete state; }

}  // namespace quipster
