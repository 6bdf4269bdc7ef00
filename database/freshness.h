// The freshness rule that every stage asks before it trusts the compiled files, and the dating
// that keeps compiled files fresh after the program has written their source text.
#pragma once

#include <optional>

#include "program/program.h"

namespace quipster {

// True when the source text was written strictly after the line file or the index file (a
// missing compiled file counts as older). Times are compared at the file system's full
// precision; equal times are not newer.
bool SourceIsNewer(Program& program);

// After the program has written the source text from the compiled files (or compiled them from
// it), dates the line and index files no earlier than the source text, so that the next
// freshness check keeps them and every use count and date survives. Files that are missing, or
// already as new as the source, are left alone. `source_time` is the source text's time when
// the compiled files were made from it (a compile passes the time it read the text at, so an
// edit saved during the compile still counts as newer); without it, the source's time now.
void LeaveCompiledFresh(Program& program, std::optional<FileTime> source_time = std::nullopt);

}  // namespace quipster
