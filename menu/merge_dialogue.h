// Menu item 4: joining the taglines of two databases into a third.
#pragma once

#include "program/program.h"

namespace quipster {

// Asks for a first source A, a second source B and a destination C (all in the directory of the
// current database), whether to destroy A and B afterwards, appends A's and B's taglines to C
// (only the other source's when C is one of them), makes C the current database and writes its
// source text. Esc in a picker, or A equal to B, leaves everything as it was.
void MergeDatabases(Program& program);

}  // namespace quipster
