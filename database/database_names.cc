#include "database/database_names.h"

#include "program/fatal_error.h"

namespace quipster {

void SplitDatabaseName(Program& program) {
  RunState& run = program.run;
  std::string_view name = run.DatabaseName;
  run.DatabaseDir.Clear();
  run.DatabaseBase.Clear();
  bool separator_seen = false, separator_last = false, rooted = false;
  size_t last_separator = 0;  // counted from 1
  const size_t n = name.size();
  // The host's directory names may hold a colon. A name the lists completed from the current
  // directory begins with it, and a colon there is a character of a directory's name; only one
  // beyond it, or in a name written another way, is a fault.
  std::string current = program.files.CurrentDirectory().str();
  std::string current_prefix = current;
  if (current_prefix.empty() || current_prefix.back() != '\\') current_prefix += '\\';
  const size_t in_current = name.starts_with(current_prefix) ? current_prefix.size() : 0;
  for (size_t i = 1; i <= n; ++i) {
    char c = name[i - 1];
    if (c == ':' && i != 2 && i <= in_current) continue;
    if (c == ':' && i != 2) FatalError(program, FatalCode::kPathnameSpecification);
    if (c == '\\' || c == ':') {
      if (c == '\\' && i == 1) rooted = true;
      separator_seen = true;
      last_separator = i;
      separator_last = (i == n);
    }
  }
  if (rooted) run.DatabaseDir = std::string_view(current).substr(0, 2);
  if (separator_seen && !separator_last) {
    std::string dir = run.DatabaseDir.str();
    dir += name.substr(0, last_separator);
    run.DatabaseDir = dir;
    run.DatabaseBase = name.substr(last_separator);
  } else if (separator_seen) {
    run.DatabaseDir = name;
    run.DatabaseBase = "Quipster";
  } else {
    run.DatabaseBase = name;
    run.DatabaseDir = current;
  }
  if (run.DatabaseDir.empty() || run.DatabaseDir.back() != '\\') run.DatabaseDir.Append('\\');
}

void NameDatabaseFiles(Program& program) {
  std::string base = program.run.DatabaseName.str();
  program.names.SourceFile = base + ".txt";
  program.names.LineFile = base + ".dta";
  program.names.IndexFile = base + ".idx";
}

}  // namespace quipster
