// The print run: the stages of a /O /N run that pick and count a tagline, with the tagline put
// out as plain text instead of onto the screen.
#include "driver/print_run.h"

#include "database/charset.h"
#include "database/compiler.h"
#include "database/database_names.h"
#include "database/random_pick.h"
#include "database/tagline_reader.h"
#include "driver/command_line.h"
#include "driver/run_sequence.h"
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
  return "; to begin this database, write " + program.files.LinuxPath(names.SourceFile).str() +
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
    message += ": " + program.files.LinuxPath(*file).str();
    if (failure.code == static_cast<int>(FatalCode::kSourceLineTooLong)) {
      message += RefusedLinePlace(failure);
    }
  }
  line += message;
  if (!failure.cause.empty()) line += " (" + failure.cause + ")";
  return EscapedForLine(line + HowToBegin(program, failure.code)) + "\n";
}

std::string IoErrorLine(Program& program, const IoError& error) {
  // The file as the user named it, a Linux path.
  const std::string file =
      error.file().empty() || error.file() == "standard output" || error.file() == kStandardInput
          ? error.file()
          : program.files.LinuxPath(error.file()).str();
  return EscapedForLine("quipster: " +
                        IoError(error.code(), error.operation(), file, error.cause()).Report()) +
         "\n";
}

std::string EscapedForLine(std::string_view text) {
  std::string out;
  auto hex = [&](unsigned char c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  };
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\t' || c == '\r') {
      out += c == '\n' ? "\\n" : c == '\t' ? "\\t" : "\\r";
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7f) {
      hex(c);
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // A whole UTF-8 sequence goes out as it is: a lead byte, its continuation bytes, no overlong
    // form, no surrogate, nothing past U+10FFFF.
    const size_t length = c >= 0xc2 && c <= 0xdf   ? 2
                          : c >= 0xe0 && c <= 0xef ? 3
                          : c >= 0xf0 && c <= 0xf4 ? 4
                                                   : 0;
    bool whole = length > 0 && i + length <= text.size();
    for (size_t k = 1; whole && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      unsigned char low = 0x80, high = 0xbf;
      if (k == 1 && c == 0xe0) low = 0xa0;
      if (k == 1 && c == 0xed) high = 0x9f;
      if (k == 1 && c == 0xf0) low = 0x90;
      if (k == 1 && c == 0xf4) high = 0x8f;
      whole = next >= low && next <= high;
    }
    if (!whole) {
      hex(c);
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

Tagline PickUnattended(Program& program, LastCompiled& picked) {
  RunState& run = program.run;
  SeedForLinuxOptions(program);
  SplitDatabaseName(program);
  NameDatabaseFiles(program);
  if (run.RecompileWanted) CompileDatabase(program);
  // A mail goes out signed with the last compiled taglines while the text has an error.
  picked = PickTaglineOrLastCompiled(program);
  CheckDatabaseFiles(program);
  CheckIndexWritable(program);
  return ReadTagline(program, run.CurrentRecord);
}

std::string TaglineText(const Tagline& tagline, std::string_view line_end) {
  std::string text;
  for (const LineRecord& line : tagline.lines) {
    std::string_view stored = line.Text();
    // A stored line of a single code 0 is an empty line.
    if (stored == std::string_view("\0", 1)) stored = {};
    text += stored;
    text += line_end;
  }
  return text;
}

std::string PrintedTagline(Program& program, const Tagline& tagline) {
  return TaglineForLinux(TaglineText(tagline, "\n"), CharsetNamed(program.linux_options.charset));
}

PrintResult RunPrint(Program& program, const PrintSink& sink) {
  RunState& run = program.run;
  try {
    program.random.SeedFromTime(program.console.Now());
    ParseCommandLine(program);
    LastCompiled picked;
    Tagline tagline = PickUnattended(program, picked);
    PrintResult result;
    result.output = PrintedTagline(program, tagline);
    if (sink) {
      std::string cause = sink(result.output);
      if (!cause.empty()) throw IoError(kIoWriteFailed, "write", "standard output", cause);
    }
    // Counted once it is out whole: a tagline that never reached the mail program counts nothing.
    CountTagline(program, run.CurrentRecord, tagline);
    LeaveTextNewer(program, picked);
    return result;
  } catch (const ProgramEnd& end) {
    return {end.exit_code, "", FailureLine(program)};
  } catch (const IoError& error) {
    return {error.code(), "", IoErrorLine(program, error)};
  }
}

}  // namespace quipster
