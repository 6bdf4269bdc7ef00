// An editing run is a transaction over the database's compiled files: the editor works on
// working copies of the line and index files made beside them when it starts, so that the
// compiled files, the source text and other runs see nothing of the edits until ^K D keeps
// them, and Esc leaves the database byte for byte as it was.
//
// What the editor does, in this order:
//   1. BeginEditing, before anything reads the database (then LoadWindowFromStart and the
//      rest of the editor's start). From here until step 3 the window's files are the copies.
//   2. At the end of editing, the last FlushWindow as usual (it writes into the copies), then
//      "Terminating Editor" and the clearing of rows 6 to 24.
//   3. Exactly one of:
//      - SaveOnExit and EditsMade: "Making Changes Permanent" on row 5, then KeepEdits;
//      - EditsMade only: "Restoring DataBase to Original Form" on row 5, then DropEdits;
//      - no edits (^K D or Esc alike): DropEdits, with no text of its own.
//   After either, Editor(program).LineFile and IndexFile are closed (null) and the working copy
//   names empty; whatever runs next opens the compiled files by their own names.
//
// A run that ends any other way (a fatal error, an input/output error, a thrown end) leaves the
// copies to their owners in Editor(program), which remove them when the program goes. A kill
// leaves them behind unlocked; the next replacement of the same compiled file (a compile, or the
// next editing run) removes them, as it removes every unfinished copy of a killed run.
//
// Other runs on the same database meanwhile (a batch /N in another window) read and update the
// compiled files as they were; KeepEdits carries the use counts such a run raised into the saved
// files. A change it cannot carry over (the files replaced by another run's merge, compile or
// save, or removed) makes ^K D refuse, leaving the database as that run left it.
#pragma once

#include "editor/editor_state.h"
#include "program/program.h"

namespace quipster {

// Brings the database up to date by the freshness rule (compiling when the compiled files are
// missing or older than the source text), then makes the working copies and names them in
// Editor(program) (WorkLineFile, WorkIndexFile). A copy that cannot be made is
// FatalError(kCreatingDataFile) for the line file and FatalError(kCreatingIndexFile) for the index
// file, with the database untouched.
void BeginEditing(Program& program);
// Called once a turn: from the first edit on, the working copies will probably be kept, so the
// disk starts writing them out (once, without waiting) while the user goes on. ^K D must force
// them to the disk before they go in place, and would otherwise wait for all of it at once and
// share the disk with its own export; a session that only looks writes nothing.
void StartKeepingCopies(Program& program);
// ^K D after edits, before the editor ends: null when the save can go ahead, with the database's
// directory locked until KeepEdits (or DropEdits); otherwise why not, to show on row 5, and
// nothing is locked or changed.
const char* SaveRefusal(Program& program);
// ^K D after edits: carries the use counts other runs raised since the start into the working
// index, writes the source text from the working copies, dates the copies no earlier than it,
// then puts all three in place as one commit, the old index going before the new compiled
// files: every use count and date survives the next freshness check. A kill at any moment
// leaves the database as it was, or a commit the next run completes; a failure leaves it as it
// was or, once the new source text is in place, compiled files the next freshness check
// rebuilds from it (old ones older than it, or no index) — never an index over another line
// file, never a source text older than compiled files that differ. Nothing waits for the
// clock: the new text is dated after the old compiled files, even when they are dated ahead of
// it. A source text the user may not write is FatalError(kSourceFileNotFound) with a line naming
// the cause, before anything changes. False, with nothing changed, when the database's files are no
// longer the ones the editing run began with.
bool KeepEdits(Program& program);
// Esc, or an end without edits: removes the working copies; the compiled files and the source
// text are as they were when the editor started. CurrentRecord, the tagline chosen, gets back
// its number from before the taglines added and removed (EditorState::TaglineMoves; one added
// takes the number of the tagline it was put in front of), kept within the compiled database.
void DropEdits(Program& program);

}  // namespace quipster
