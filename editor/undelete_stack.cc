/*
 * Keeps deleted texts in a fixed array, newest last, shifting it one slot per push or pop.
 */
#include "editor/undelete_stack.h"

#include <algorithm>

namespace quipster {

void PushUndelete(EditorState& editor, std::string_view text) {
  auto& stack = editor.UndeleteStack;
  std::move(stack.begin() + 1, stack.end(), stack.begin());
  stack[kUndeleteSlots - 1] = text;
}

void PopUndelete(EditorState& editor) {
  auto& stack = editor.UndeleteStack;
  // Works from the end down, since a forward pass would overwrite texts not yet shifted.
  std::move_backward(stack.begin(), stack.end() - 1, stack.end());
}

}  // namespace quipster
