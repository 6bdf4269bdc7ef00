// The names of a database: its directory and base name, and its three files.
#pragma once

#include "program/program.h"

namespace quipster {

// Splits DatabaseName into DatabaseDir (always ending with a backslash) and DatabaseBase (at
// most 8 characters). A colon anywhere but second is FatalError(kPathnameSpecification).
void SplitDatabaseName(Program& program);
// Associates SourceFile, LineFile and IndexFile with DatabaseName + ".txt", ".dta", ".idx".
void NameDatabaseFiles(Program& program);

}  // namespace quipster
