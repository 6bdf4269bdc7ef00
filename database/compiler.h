// Rebuilds the line and index files of the current database from its source text.
#pragma once

#include <string_view>

#include "program/program.h"

namespace quipster {

void CompileDatabase(Program& program);

// The report for a tagline of more lines than an index record can count.
inline constexpr std::string_view kTaglineTooLong =
    "Error in Source (Text) File - Tagline too long.";

}  // namespace quipster
