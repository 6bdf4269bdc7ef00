// The editor's window of line slots over the line and index files: loading it, copying the
// editing area back into it, and writing it back (moving the rest of both files by the lines and
// taglines added or removed) before loading it again.
//
// The files are the editing run's working copies, Editor(program).WorkLineFile and WorkIndexFile
// (BeginEditing in editor_files.h makes them); the window keeps them open in
// Editor(program).LineFile and IndexFile between its operations.
//
// What the commands may do to the window between two flushes: change slot texts; add lines and
// taglines and remove them, keeping the used slots one unbroken run from slot 0 with each
// tagline's lines in consecutive slots, LineNo 1 to n. Slots copied about keep LoadedRecordNo
// (it tells FlushWindow where a tagline came from; a new tagline takes the LoadedRecordNo of the
// tagline it is put in front of, or the number of index records when it is appended at the
// end). RecordNo and FirstLine may be kept up to date as the commands go, for the header rows,
// but FlushWindow does not depend on them: it lays the window out again from the slots' order
// and counts. A tagline no longer in the window when it is flushed has been removed; there is no
// other way to push a tagline out of the window, so a command that needs room in a full window
// flushes first.
//
// A tagline of more than 100 lines never passes through the window: when the fill reaches one it
// loads its first lines as read-only slots (LineSlot::ReadOnly, at most as many as the editing
// area can show) and stops there. Those slots are never written back and are not part of the
// window's range; FlushWindow moves the tagline file to file with the rest of the database.
#pragma once

#include "editor/editor_state.h"
#include "program/program.h"

namespace quipster {

// The most lines of a tagline too long for the window that are loaded for showing: all that
// BuildScreen ever shows of one tagline (its header on row 1, its lines on rows 2 to 17).
inline constexpr int kReadOnlyLines = 16;

// Opens both files and fills the window starting at the tagline CurrentRecord (record 0 when it
// is below 0; an empty window when it is past the end). Shows nothing. A missing index file is
// FatalError(kIndexFileNotFound), a missing line file FatalError(kDatabaseFileNotFound).
void LoadWindowAt(Program& program);
// "Working ..." on row 5 while it opens both files and fills the window from the first tagline.
// Called once, when the editor starts, after BeginEditing.
void LoadWindowFromStart(Program& program);
// Fills the window from the index file's current position: taglines of no lines take no slot;
// the fill stops at the first tagline that does not fit in the slots left (loading the first
// lines of one of more than 100 lines read-only), or at the end of the file. Records the
// window's range (EditorState::WindowFirstRecord and the rest).
void FillWindow(Program& program);
// Copies every text row of the editing area into the slot it came from. The caller clears
// LineDirty where it needs to. Read-only slots and rows that match no slot of their tagline are
// left alone.
void SyncScreenToWindow(Program& program);
// "Working ..." on row 5 while it writes the window back, moves the rest of both files by the
// pending shift and reloads the window at CurrentRecord (kept within the database).
//
// Correct for any shift: everything that moves towards the end of a file is moved from the end
// backwards, everything that moves towards its start from the start forwards, and the window's
// own taglines are written last, so no record is overwritten before it has been read. The
// taglines of no lines inside the window's range keep their order and their place among the
// window's taglines. Memory stays the window's and one fixed block buffer, whatever the size
// of the database.
//
// After a removal the files keep their size: as many stale records as were removed are left at
// the end of each file (copies of its last records), and the removing command cuts them off,
// as ^Y does. After an addition the files have grown by what was added.
//
// At the last tagline the window is reloaded so that it ends with that tagline, holding up to
// 40 taglines before it for paging back (fewer when they would not all fit).
void FlushWindow(Program& program);

}  // namespace quipster
