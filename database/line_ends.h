// How the lines of a text are ended when it is written: a plain value the run keeps for the
// message (program/program.h) and the text files write with (database/text_file.h).
#pragma once

#include <cstdint>

namespace quipster {

enum class LineEnds : uint8_t { kCrLf, kLf };

}  // namespace quipster
