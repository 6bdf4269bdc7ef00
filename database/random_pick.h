// Compiles the database when its compiled files are missing or stale, then sets CurrentRecord at
// random.
#pragma once

#include "program/program.h"

namespace quipster {

void PickTagline(Program& program);

}  // namespace quipster
