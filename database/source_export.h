// Writes the tagline source text of the current database anew from its line and index files:
// each tagline's lines, a stored empty line as a line of the single character code 0, and an
// empty line after every tagline. The lines end as those of the text it replaces (LF when its
// first line end is a lone LF), with CR LF when there is none.
#pragma once

#include "program/program.h"

namespace quipster {

// The source text is replaced whole: until the new text is complete the old one (or none)
// stays in place. A missing index file is FatalError(kIndexFileNotFound), a missing line file
// FatalError(kDatabaseFileNotFound), a source that cannot be created
// FatalError(kSourceFileNotFound); an index record whose lines lie outside the line file ends the
// run with an input/output error naming the record, and the source is untouched.
void ExportSource(Program& program);

}  // namespace quipster
