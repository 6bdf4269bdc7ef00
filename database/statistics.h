// The use statistics of the current database on one screen.
#pragma once

#include "driver/program.h"

namespace quipster {

void StatisticsReport(Program& program);

}  // namespace quipster
