// The full-screen tagline editor, item 1 of the database menu.
#pragma once

#include "driver/program.h"

namespace quipster {

// Shows the taglines from CurrentRecord on and runs the key loop until ^K D or Esc. Returns with
// CurrentRecord naming the tagline under the cursor and rows 5 to 24 cleared.
void TaglineEditor(Program& program);

}  // namespace quipster
