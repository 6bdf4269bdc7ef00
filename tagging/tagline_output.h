// Puts out the tagline CurrentRecord names: into the message, onto the console, or both.
#pragma once

#include "program/program.h"

namespace quipster {

void OutputTagline(Program& program);

}  // namespace quipster
