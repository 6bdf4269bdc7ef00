// The interactive database menu; returns on Esc.
#pragma once

#include "driver/program.h"

namespace quipster {

void RunDatabaseMenu(Program& program);

}  // namespace quipster
