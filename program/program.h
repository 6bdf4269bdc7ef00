// Everything that lives for one run of the program: the run state and file names that the
// driver owns, the one-record buffers of the database files, the random generator, the editor's
// state (reached through editor/editor_state.h), and the platform it runs on. main makes one; each
// test makes its own with an in-memory console.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "database/line_ends.h"
#include "database/pick_shape.h"
#include "database/records.h"
#include "platform/files.h"
#include "program/counted_string.h"

namespace quipster {

struct EditorState;
// Ends the editor's state where its layout is known (editor/editor_state.cc).
struct EditorStateDeleter {
  void operator()(EditorState* state) const;
};

// The pseudo-random generator: seed x 134775813 + 1 per draw.
struct RandomGenerator {
  uint32_t seed = 0;
  void SeedFromTime(const TimeOfDay& t);
  // A value from 0 to k - 1 (0 when k is 0), advancing the seed. For k up to 65,535 this is
  // (seed div 65536) mod k; beyond that two steps give a 32-bit value, drawn again when it
  // falls among the few that would favour the low numbers, so every one of a larger range is
  // equally likely.
  uint32_t DrawRandom(uint32_t k);
};

struct RunState {
  // Completed from the current directory, these may be longer than anything the user types.
  PathString DatabaseName{"Test1"};
  PathString MessagePath{"GOLDED.MSG"};
  PathString DatabaseDir;
  CountedString<8> DatabaseBase;
  CountedString<5> HardReturn;
  int32_t TagGap = 0;
  int32_t CurrentRecord = 0;
  int32_t MessageLineNo = 0;
  bool EchoToConsole = false;
  bool InsertWanted = true;
  bool ReportWanted = false;
  bool MenuWanted = true;
  bool TaggingWanted = true;
  bool RecompileWanted = false;
};

// The names the five files are associated with (DOS-style paths).
struct FileNames {
  std::string MessageFile;
  std::string TempFile;
  std::string SourceFile;
  std::string LineFile;
  std::string IndexFile;
};

// What the Linux options ask of the stages beyond the driver, which takes them out of the
// command line (driver/linux_options.h) and sets these.
struct LinuxRequests {
  bool any = false;      // any Linux option was given at all
  bool message = false;  // --message named the message
  PickShape shape;       // the narrowing the pick is asked for
  std::string charset;   // --charset's value (the database's set, or an import's file's), or ""
};

// The last failure the run reported itself, kept for a run that tells it on one line of standard
// error (--print) rather than on the screen.
struct FailureReport {
  int code = 0;  // the fatal error's code; 0 for a report outside the table
  std::string message;
  std::string cause;
  // The source text's line (from 1) a compile refused, 0 when the failure is not about one.
  int64_t source_line = 0;
  // That line's length in bytes when it was refused as too long, 0 otherwise.
  int64_t source_line_bytes = 0;
};

class Program {
 public:
  Program(Console& console_in, FileSystem& files_in, std::vector<std::string> arguments_in)
      : console(console_in), files(files_in), arguments(std::move(arguments_in)) {}

  Console& console;
  FileSystem& files;
  std::vector<std::string> arguments;  // the process's arguments, without the program name

  RunState run;
  LinuxRequests linux_options;  // set by ParseCommandLine
  FileNames names;
  LineRecord LineBuffer;
  IndexRecord IndexBuffer;
  RandomGenerator random;
  // The tagline editor's window, editing area, cursor and values, made when the editor first
  // reaches for them (Editor in editor/editor_state.h), so that only the editor's files see its
  // layout.
  std::unique_ptr<EditorState, EditorStateDeleter> editor_state;
  // The temporary copy the message scan wrote, kept open so that the output reads back this
  // run's own copy even when another run in the same directory has made the name afresh.
  std::unique_ptr<File> TempCopy;
  // The message's line ends, found by the scan: its copy and the rewritten message keep them.
  LineEnds MessageLineEnds = LineEnds::kCrLf;
  FailureReport failure;

  ScreenModel& screen() { return console.Screen(); }
};

// Thrown to end the run with an exit code; caught by RunProgram, so the terminal is always
// restored on the way out.
struct ProgramEnd {
  int exit_code;
};

}  // namespace quipster
