// An editing run is a transaction over the database's compiled files: the editor works on
// working copies of the line and index files made beside them when it starts, so that the
// compiled files, the source text and other runs see nothing of the edits until ^K D keeps
// them, and Esc leaves the database byte for byte as it was.
#pragma once

#include "driver/program.h"

namespace quipster {

// Brings the database up to date by the freshness rule (compiling when the compiled files are
// missing or older than the source text), then makes the working copies and names them in
// program.editor (WorkLineFile, WorkIndexFile).
void BeginEditing(Program& program);
// ^K D after edits: writes the source text from the working copies (replaced whole), puts the
// copies in place of the compiled files and leaves those fresh, so every use count and date
// survives the next freshness check.
void KeepEdits(Program& program);
// Esc, or an end without edits: removes the working copies; the compiled files and the source
// text are as they were when the editor started.
void DropEdits(Program& program);

}  // namespace quipster
