// A run that signs an e-mail draft (--sign=PATH) as e-mail is signed: the draft's bytes kept as
// they are, and a line "-- " and the tagline's lines added at its end, in the draft's own line
// ends. No screen, no wait; a failure is one line for standard error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program/program.h"

namespace quipster {

struct SignResult {
  int exit_code = 0;
  std::string error;  // one line with its LF after a failure; empty otherwise
};

// What a draft becomes once signed with `signature` (the tagline's lines, each ending in LF),
// or none when it is signed already (a line that is exactly "-- "). The draft's line end is that
// of its first line (CR LF, CR or LF; LF when it has none); a last line without one gets one
// first.
std::optional<std::string> SignedDraft(std::string_view draft, std::string_view signature);

// Parses the command line, reads the draft, and unless it is signed already picks a tagline as
// --print does, writes the signed draft beside it and puts it in place whole (with the draft's
// permissions), and then raises the tagline's use count. A draft the user may not write is
// refused (I/O error 5) before the database is touched. Never throws.
SignResult RunSign(Program& program);

}  // namespace quipster
