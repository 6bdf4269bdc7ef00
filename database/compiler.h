// Rebuilds the line and index files of the current database from its source text.
#pragma once

#include <string>
#include <string_view>

#include "program/program.h"

namespace quipster {

// What a compile does with the use counts and dates of the files it replaces.
enum class OldCounts {
  kDropped,  // every tagline starts at 0 with today's date
  // A tagline whose lines equal a tagline of the old files keeps that one's count and date
  // (equal taglines paired in order); damaged old files are noted (Console::Note) and dropped.
  kKept,
};

void CompileDatabase(Program& program, OldCounts old_counts = OldCounts::kDropped);

// The compile of a run that found the source text newer than its compiled files: one that
// keeps the counts in a run given Linux options, the design's own otherwise.
void CompileNewerSource(Program& program);

// The report for a tagline of more lines than an index record can count.
inline constexpr std::string_view kTaglineTooLong =
    "Error in Source (Text) File - Tagline too long.";

// Where the source text line a compile refused is, for a line of standard error: ", line 4 (82
// bytes; a line holds 80)" for a line too long, ", line 4" for another, "" when none is named.
std::string RefusedLinePlace(const FailureReport& failure);

}  // namespace quipster
