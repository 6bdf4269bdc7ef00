// Copies the message into the temporary file, obeying its embedded commands and marking its tear
// line.
#pragma once

#include "program/program.h"

namespace quipster {

void ScanMessage(Program& program);

}  // namespace quipster
