// ^Q, the two-key quick commands: cursor jumps within the screen (S, D, E, X), moves through the
// database (I: go to a record number, P: the previous tagline, R: the first, C: the last),
// deleting to the end of the line (Y) and a text search over every line of every tagline (F);
// and ^L, which goes on with the search after its last hit.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "editor/editor_state.h"
#include "editor/search_hit.h"
#include "program/program.h"

namespace quipster {

// Called by the key loop for ^Q; reads the second key itself (an extended key does nothing).
// Each letter works in upper case, lower case and as its control code.
void QuickCommand(Program& program);
// ^L: searches for the last ^Q-F text again, from just after the last hit.
void FindNext(Program& program);

// Reads a line of up to 80 characters on row 5 from `column` on: printable characters are
// echoed (the end of a text too long for the row shows), BackSpace erases the last one, Esc
// empties what was typed so far, Enter ends; every other key, extended keys read whole, is
// ignored.
CountedString<80> ReadPromptLine(Program& program, int column);

// A record number as typed: a signed decimal number within 32 bits, blanks around it allowed.
std::optional<int32_t> ParseRecordNumber(std::string_view text);

// Where a search for `text` (upper case, not empty) first matches in an 80-column line held as
// `cells` (blank-padded) at a start column of `from` or later: the column of the match's last
// character, or 0. Letters a to z of the line compare as upper case.
int MatchColumn(std::string_view cells, std::string_view text, int from);

}  // namespace quipster
