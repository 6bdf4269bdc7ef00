// Compiles the database when its compiled files are missing or stale, then sets CurrentRecord at
// random.
#pragma once

#include "driver/program.h"

namespace quipster {

void PickTagline(Program& program);

// The freshness rule: true when the source text was written strictly after the line file or the
// index file (a missing compiled file counts as older). Times are compared at the file system's
// full precision; equal times are not newer.
bool SourceIsNewer(Program& program);

}  // namespace quipster
