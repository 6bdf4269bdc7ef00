// Menu item 2: makes another database of the current directory the current one, and brings its
// files into step (compiling missing or stale compiled files, writing a missing source text).
#pragma once

#include "program/program.h"

namespace quipster {

// Esc (or Enter on an empty list) changes nothing. After a change CurrentRecord is kept within
// the new database: at most its last tagline, 0 when it has none.
void ChangeDatabase(Program& program);

}  // namespace quipster
