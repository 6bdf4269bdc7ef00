// Joining the taglines of two databases into a third: the dialogue of menu item 4 and the copy
// behind it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "program/program.h"

namespace quipster {

// Asks for a first source A, a second source B and a destination C (all in the directory of the
// current database), whether to destroy A and B afterwards, appends A's and B's taglines to C
// (only the other source's when C is one of them), makes C the current database and writes its
// source text. Esc in a picker, or A equal to B, leaves everything as it was.
void MergeDatabases(Program& program);

// Appends every tagline of `source` to `destination` (both directory and base name, without an
// extension), use counts and dates included. The destination starts empty when it has no index
// file. A missing source index or line file is FatalError(kSourceFileNotFound), a destination line
// file that cannot be opened beside its index FatalError(kDatabaseFileNotFound).
void CopyTaglines(Program& program, std::string_view source, std::string_view destination);

// The same for several sources in turn, with the destination's new line and index files put in
// place once, after the last source: a failure or a kill leaves the destination as it was or
// with every source's taglines, never with some. Returns the destination's number of taglines.
int64_t CopyTaglines(Program& program, const std::vector<std::string>& sources,
                     std::string_view destination);

}  // namespace quipster
