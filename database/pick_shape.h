// The narrowing a user may ask of a random pick: taglines short enough for a signature, narrow
// enough for the mail, and the ones used least. Without any of it the pick is the plain one.
#pragma once

#include <cstdint>

namespace quipster {

struct PickShape {
  int max_lines = 0;  // 1 to 100; 0 for no limit
  int max_width = 0;  // 1 to 80; 0 for no limit
  bool least_used = false;

  bool Narrows() const { return max_lines > 0 || max_width > 0 || least_used; }
};

}  // namespace quipster
