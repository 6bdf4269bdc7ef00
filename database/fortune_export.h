// Taking a database out as a fortune file: each tagline's lines and a line holding only "%"
// after each, for strfile and fortune.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "program/program.h"

namespace quipster {

// Writes the taglines of the current database (program.run.DatabaseName) to `out`, a piece at a
// time, in index order: each line with an LF after it, a stored blank line (the compiler's single
// blank, or the editor's empty line) as an empty line, and a line holding only "%" after each
// tagline. A tagline without lines has no entry. A line that reads "%" is written "% ", which
// fortune shows alike and an import reads back as "%" again, instead of ending the entry there.
// In a UTF-8 locale a code page 437 database (one holding a line that is not valid UTF-8, or any
// with --charset=cp437) is written as UTF-8; a UTF-8 database's lines go out as they are.
// Under the database directory's lock, the database is first brought up to date as every reader
// does (compiled when its source text is newer); it is not changed otherwise. A missing index
// file is FatalError(2), a missing line file FatalError(3); damage is the record reader's
// IoError. Returns the number of entries written.
//
// With `keep`, only the entries it keeps are written: it gets each tagline's record number and
// its entry as written (its lines, each with its LF, without the "%" line), under the lock.
using FortuneFilter = std::function<bool(int64_t record, std::string_view entry)>;
int64_t WriteFortunes(Program& program, const std::function<void(std::string_view)>& out,
                      const FortuneFilter& keep = {});

// WriteFortunes into the file `file` (the program's path syntax), written beside it and put in
// place whole. One of the database's own files is refused (IoError, code 5) before anything is
// written.
int64_t ExportFortunes(Program& program, std::string_view file);

}  // namespace quipster
