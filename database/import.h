// Bringing a collection of taglines in: a fortune file (entries between lines of "%"), a file of
// one tagline a line, or another database's source text, added at the end of a database with
// every use count and date of its own taglines kept.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "program/program.h"

namespace quipster {

enum class ImportFormat {
  kFortune,   // entries separated by a line holding only "%"
  kLines,     // every non-empty line is one tagline
  kQuipster,  // paragraphs, as a database's source text
};

// "fortune", "lines" or "quipster" (exactly, as the user types them); nothing for another word.
std::optional<ImportFormat> ImportFormatNamed(std::string_view name);
std::string_view ImportFormatName(ImportFormat format);

// What an import did, for its report line.
struct ImportCounts {
  ImportFormat format = ImportFormat::kLines;
  int64_t added = 0;
  int64_t duplicates = 0;  // equal to a tagline of the database or one taken earlier
  int64_t too_long = 0;    // more than kImportMaxLines lines
  int64_t empty = 0;       // entries without a line that holds anything
  // Conversions, counted in lines of the file (a wrapped line once, however many it made).
  int64_t wrapped = 0;
  int64_t tabs_expanded = 0;
  int64_t blanks_dropped = 0;  // lines that lost trailing blanks
  int64_t blank_lines = 0;     // empty lines inside an entry, made the blank line of a tagline
  int64_t end_marks = 0;       // codes 26 left out, the text read on past them
  bool operator==(const ImportCounts&) const = default;
};

// The most lines a tagline may have to be imported: the editor's window holds no more.
inline constexpr int kImportMaxLines = 100;

// Gets the converted lines of one entry of the file, valid during the call. A blank line inside
// a tagline is "" here (it is stored as the compiler stores a line of one code 0: a single blank).
using ImportTake = std::function<void(std::span<const std::string>)>;

// Reads the taglines of `file` in `format`, or the format found from the file when none is
// given: a line of just "%" makes it a fortune file, otherwise an empty line a source text,
// otherwise one tagline a line. Lines end at CR LF, CR or LF; a code 26 is left out (counted),
// and the text read on past it to the file's end. A file cut short while it is read is the
// IoError of code 100.
// Each entry is converted (tabs expanded to the next multiple of 8, trailing blanks dropped,
// lines over 80 characters wrapped at their last blank, or cut at 80 inside a word but never
// inside a UTF-8 character) and counted in `counts`; empty and too long entries are counted and
// left out. `take` gets every other entry, in file order. Read failures throw IoError (a
// directory is refused by the first read).
void ReadImportFile(std::unique_ptr<File> file, std::optional<ImportFormat> format,
                    ImportCounts& counts, const ImportTake& take);

// Adds the taglines of `file` at the end of the current database (program.run.DatabaseName,
// which need not exist yet), skipping those whose lines equal a tagline of the database or one
// taken earlier from the file. Under the database directory's lock: the database is first
// brought up to date as every reader does (compiled when its source text is newer), then its
// new line, index and source files are written beside the old ones and put in place whole, the
// source text written as the export writes it (in its own line ends; a database without a
// source text gets the line ends of the file, LF for LF and CR LF otherwise) and the compiled
// files left fresh. New taglines get a use count of 0 and today's date; every other field is
// kept.
//
// A file that cannot be opened is IoError with the open's run-time number, before the database is
// looked at. A file without a single entry that holds anything is FatalReport(kNoTaglinesToImport)
// before anything is changed; a damaged database is the record reader's IoError (code 100), also
// before.
ImportCounts ImportTaglines(Program& program, std::string_view file,
                            std::optional<ImportFormat> format);
// The same for a file already open (standard input's copy, say), read from its start.
ImportCounts ImportTaglines(Program& program, std::unique_ptr<File> file,
                            std::optional<ImportFormat> format);

inline constexpr std::string_view kNoTaglinesToImport = "No taglines to import";

// "Imported 12 taglines (fortune file); skipped 3 duplicates, 1 too long, 0 empty; 2 lines
// wrapped, 1 with tabs expanded, 4 with trailing blanks dropped, 5 blank lines kept"
std::string ImportReportLine(const ImportCounts& counts);

}  // namespace quipster
