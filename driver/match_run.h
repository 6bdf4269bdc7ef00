// A run that finds taglines (--match=TEXT), as `fortune -m` does: every tagline holding the text,
// in fortune format on standard output, in database order. Nothing is counted or changed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "program/program.h"

namespace quipster {

struct MatchResult {
  int exit_code = 0;  // 0: some matched; kNoneMatched: none did; otherwise the failure's
  std::string error;  // one line with its LF after a failure; empty otherwise
};

inline constexpr int kNoneMatched = 1;

// True when one of the entry's lines (each ending in LF) holds `text`, letters a to z and A to Z
// alike, as the editor's find compares them; nothing else is made alike.
bool EntryHolds(std::string_view entry, std::string_view text);

// Parses the command line and writes every tagline that holds the text and that the shaping
// options let through to `standard_output` (which throws IoError when it cannot write), as
// --export writes them. Never throws.
MatchResult RunMatch(Program& program,
                     const std::function<void(std::string_view)>& standard_output);

}  // namespace quipster
