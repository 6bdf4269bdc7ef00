// Kills a long run (a merge, an import) at moments spread over it, each in a child process
// killed with SIGKILL, which nothing can answer, and checks what every kill left: as it is, and
// as the next run finds it once that run has completed what the kill interrupted.
//
// The moments are shares of one whole run timed beforehand. On a loaded machine (the whole suite
// side by side on every core) a killed run may take far longer, or less, than the timed one, and
// every kill could fall before it began its work or after it ended: so where no kill has found
// the run complete, later ones follow (each twice as late, up to a bound), and where none has
// found it not yet begun, earlier ones (down to a kill at once). Each of those is checked as the
// others are; only when the bound is passed does the walk fail.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace quipster::testing {

struct KillWalk {
  // What the runs are, for the trace and the printed tally: "merge", "import".
  std::string what;
  // The case directory afresh, as before a run.
  std::function<void()> prepare;
  // Starts the run in a child process; it exits 0 when it ends by itself.
  std::function<pid_t()> start;
  // Checks the files as a kill left them (with EXPECTs) and names their state: "old" for the run
  // not begun, "complete" for it done, any other name for a moment in between.
  std::function<std::string()> check_left;
  // Runs the next run on the files and checks what it finds (with EXPECTs): never a moment in
  // between.
  std::function<void()> check_next_run;
  // Where the run works: after the next run nothing hidden is left there (but a copy that a kill
  // caught between its making and its lock, which has no permissions and goes when it is old).
  std::filesystem::path directory;
};

// A file's bytes, read in one piece; empty when it is not there.
std::string ReadWhole(const std::filesystem::path& path);

// A database's three files, each read whole.
struct DatabaseFiles {
  std::string index, lines, text;
  bool operator==(const DatabaseFiles&) const = default;
};
// The files of database `base` ("Dest") in `directory`.
DatabaseFiles ReadDatabase(const std::filesystem::path& directory, const std::string& base);

// Checks (with EXPECTs) database `base` of `directory` as a kill of a run that adds taglines at
// its end left it, against its files before the run and after a whole one: compiled files old,
// complete, or the old index beside the new line file (whose first lines are the old ones); the
// text old or complete, and complete only beside complete compiled files not older than it.
// Names the state: "old", "complete", "compiled, old text" or "old index, new lines".
std::string CheckAppendedDatabase(const std::filesystem::path& directory, const std::string& base,
                                  const DatabaseFiles& old_files, const DatabaseFiles& complete,
                                  bool* text_complete = nullptr);

// The next run a user would make: one pick from `database` in `directory`, which takes the
// directory's lock (completing what a kill interrupted) and the freshness check (compiling a
// text left newer than its compiled files).
void PickFrom(const std::filesystem::path& directory, const std::string& database);

// Runs the walk's run once, whole (it must succeed): how long it took.
std::chrono::nanoseconds TimeWholeRun(const KillWalk& walk);

// Kills runs at shares of `whole` (and later or earlier ones as above), checking each, and
// expects some kill to have found the run not begun and some complete. Returns the tally of
// states seen.
std::map<std::string, int> KillThroughoutTheRun(const KillWalk& walk,
                                                std::chrono::nanoseconds whole);

}  // namespace quipster::testing
