// The match run: the export's entries, each kept when a line of it holds the text and the
// shaping options let it through.
#include "driver/match_run.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "database/database_names.h"
#include "database/fortune_export.h"
#include "database/random_pick_shape.h"
#include "driver/command_line.h"
#include "driver/print_run.h"
#include "program/fatal_error.h"

namespace quipster {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool EntryHolds(std::string_view entry, std::string_view text) {
  if (text.empty()) return false;
  auto same = [](char a, char b) { return Upper(a) == Upper(b); };
  for (size_t start = 0; start < entry.size();) {
    size_t end = entry.find('\n', start);
    if (end == std::string_view::npos) end = entry.size();
    std::string_view line = entry.substr(start, end - start);
    if (std::search(line.begin(), line.end(), text.begin(), text.end(), same) != line.end()) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

MatchResult RunMatch(Program& program,
                     const std::function<void(std::string_view)>& standard_output) {
  try {
    const LinuxOptions options = ParseCommandLine(program);
    const std::string& text = *options.match;
    // The taglines the shape lets through, found once the database is up to date (the first
    // entry's check comes after WriteFortunes has compiled it, under its lock).
    std::optional<std::vector<uint32_t>> fitting;
    auto keep = [&](int64_t record, std::string_view entry) {
      if (!EntryHolds(entry, text)) return false;
      if (!options.shape.Narrows()) return true;
      if (!fitting) {
        FileSystem& files = program.files;
        int error = 0;
        std::unique_ptr<File> index = files.Open(program.names.IndexFile, OpenMode::kRead, &error);
        if (!index) throw IoError(error, "open", program.names.IndexFile, "cannot open the index");
        std::unique_ptr<File> lines = files.Open(program.names.LineFile, OpenMode::kRead, &error);
        if (!lines) {
          throw IoError(error, "open", program.names.LineFile, "cannot open the line file");
        }
        fitting = QualifyingTaglines(*index, *lines, options.shape);
      }
      return std::binary_search(fitting->begin(), fitting->end(), static_cast<uint32_t>(record));
    };
    const int64_t found = WriteFortunes(program, standard_output, keep);
    return {found > 0 ? 0 : kNoneMatched, ""};
  } catch (const ProgramEnd& end) {
    return {end.exit_code, FailureLine(program)};
  } catch (const IoError& error) {
    return {error.code(), IoErrorLine(program, error)};
  }
}

}  // namespace quipster
