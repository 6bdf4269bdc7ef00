// Rebuilds the line and index files of the current database from its source text.
#pragma once

#include "driver/program.h"

namespace quipster {

void CompileDatabase(Program& program);

}  // namespace quipster
