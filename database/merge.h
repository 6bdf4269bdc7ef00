// Joining the taglines of databases into another: the merge's engine, without its dialogue
// (menu/merge_dialogue.h).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/text_file.h"
#include "program/program.h"

namespace quipster {

// Told how the writing of a destination's source text goes: its heading once, when the text is
// begun, then now and again the number of its records written so far, and the total at the end.
class CopyProgress {
 public:
  virtual ~CopyProgress() = default;
  virtual void Started(std::string_view heading) = 0;
  virtual void Written(int64_t records) = 0;
};

// What the merge dialogue asked for: sources A and B and destination C, base names in
// `directory` (which ends in its separator), and whether A and B are destroyed afterwards.
struct MergeRequest {
  std::string directory;
  std::string a, b, c;
  bool destroy_a = false;
  bool destroy_b = false;
};

// The files the merge replaces or deletes: C's, and those of A and B when they are destroyed.
std::vector<std::string> MergeChangedFiles(const MergeRequest& request);

// Brings A, B and C up to date, appends A's and B's taglines to C (only the other source's when C
// is one of them) and writes C's source text, deletes A and B when asked in the same commit, and
// makes C the current database.
void Merge(Program& program, const MergeRequest& request, CopyProgress& progress);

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

// Taglines made in memory (an import's), held compactly: the texts of their lines one after
// the other in `text` (an empty one is a blank line, stored as a single blank), the length of
// each line (at most kMaxLineText), and the number of lines of each tagline; the date they are
// added on. At least kMadeTextSlack bytes past the end of `text` can be read (what they hold
// means nothing): the copy moves a line's text in fixed-size pieces. Each gets a use count of 0.
inline constexpr size_t kMadeTextSlack = 96;
struct MadeTaglines {
  std::string_view text;
  std::span<const uint8_t> line_lengths;
  std::span<const int16_t> line_counts;
  CalendarDate date;
  // The line ends of the destination's source text when it has none yet.
  LineEnds new_text_ends = LineEnds::kCrLf;
  // When given, called with the line records of each of the destination's own taglines (of at
  // most 16,384 lines) as the copy passes them, before any of these is written; a tagline of
  // these marked in `left_out` by then is not written.
  std::function<void(const uint8_t* records, int64_t count)> seen;
  const std::vector<bool>* left_out = nullptr;
};

// Appends `made` to `destination` and writes its source text as the export would, the three
// files put in place whole as the merge puts them; `base` is the base name in the heading
// `progress` is told of (database/copy_progress.h shows it as the export does). A destination
// without an index file starts empty. Returns the destination's number of taglines.
int64_t AppendTaglines(Program& program, const MadeTaglines& made, std::string_view destination,
                       std::string_view base, CopyProgress& progress);

}  // namespace quipster
