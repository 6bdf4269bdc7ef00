#include "database/compiler.h"

namespace quipster {

// Not built yet: the run sequence calls it in its place.
void CompileDatabase(Program&) {}

}  // namespace quipster
