// The print run: the stages of a /O /N run that pick and count a tagline, with the tagline put
// out as plain text instead of onto the screen.
#include "driver/print_run.h"

#include "database/compiler.h"
#include "database/database_names.h"
#include "database/random_pick.h"
#include "database/tagline_reader.h"
#include "driver/command_line.h"
#include "program/fatal_error.h"

namespace quipster {
namespace {

// The file a numbered failure is about, or none.
const std::string* FileOfFailure(Program& program, int code) {
  switch (static_cast<FatalCode>(code)) {
    case FatalCode::kSourceFileNotFound:
    case FatalCode::kSourceLineTooLong:
      return &program.names.SourceFile;
    case FatalCode::kIndexFileNotFound:
    case FatalCode::kCreatingIndexFile:
      return &program.names.IndexFile;
    case FatalCode::kDatabaseFileNotFound:
    case FatalCode::kCreatingDataFile:
      return &program.names.LineFile;
    default:
      return nullptr;
  }
}

// A database of no files at all is one not begun yet: the failure says how to begin it.
std::string HowToBegin(Program& program, int code) {
  switch (static_cast<FatalCode>(code)) {
    case FatalCode::kSourceFileNotFound:
    case FatalCode::kIndexFileNotFound:
    case FatalCode::kDatabaseFileNotFound:
      break;
    default:
      return {};
  }
  const FileNames& names = program.names;
  if (names.SourceFile.empty()) return {};
  for (const std::string* file : {&names.SourceFile, &names.LineFile, &names.IndexFile}) {
    if (program.files.Exists(*file)) return {};
  }
  return "; to begin this database, write " + program.files.LinuxPath(names.SourceFile) +
         " with one tagline per paragraph (an empty line between them), or run quipster "
         "--import=FILE";
}

}  // namespace

std::string FailureLine(Program& program) {
  const FailureReport& failure = program.failure;
  std::string line = "quipster: ";
  std::string message = failure.message.empty() ? "failed" : failure.message;
  const std::string* file = FileOfFailure(program, failure.code);
  if (file && !file->empty()) {
    // Some of the table's messages end in a full stop; the file name follows the words.
    if (message.back() == '.') message.pop_back();
    message += ": " + program.files.LinuxPath(*file);
  }
  line += message;
  if (!failure.cause.empty()) line += " (" + failure.cause + ")";
  return line + HowToBegin(program, failure.code) + "\n";
}

PrintResult RunPrint(Program& program, const PrintSink& sink) {
  RunState& run = program.run;
  try {
    program.random.SeedFromTime(program.console.Now());
    ParseCommandLine(program);
    SplitDatabaseName(program);
    NameDatabaseFiles(program);
    if (run.RecompileWanted) CompileDatabase(program);
    PickTagline(program);
    CheckDatabaseFiles(program);
    CheckIndexWritable(program);
    Tagline tagline = ReadTagline(program, run.CurrentRecord);
    PrintResult result;
    for (const LineRecord& line : tagline.lines) {
      std::string_view text = line.Text();
      // A stored line of a single code 0 is an empty line.
      if (text == std::string_view("\0", 1)) text = {};
      result.output += text;
      result.output += '\n';
    }
    if (sink) {
      std::string cause = sink(result.output);
      if (!cause.empty()) throw IoError(kIoWriteFailed, "write", "standard output", cause);
    }
    // Counted once it is out whole: a tagline that never reached the mail program counts nothing.
    CountTagline(program, run.CurrentRecord, tagline);
    return result;
  } catch (const ProgramEnd& end) {
    return {end.exit_code, "", FailureLine(program)};
  } catch (const IoError& error) {
    return {error.code(), "", "quipster: " + error.Report() + "\n"};
  }
}

}  // namespace quipster
