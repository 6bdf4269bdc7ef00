#include "driver/sign_run.h"

#include <memory>
#include <optional>

#include "database/tagline_reader.h"
#include "driver/command_line.h"
#include "driver/print_run.h"
#include "platform/entry_kind.h"
#include "platform/file_replacement.h"
#include "program/fatal_error.h"

namespace quipster {
namespace {

// The draft's own line end: that of its first line.
std::string_view LineEndOf(std::string_view draft) {
  size_t end = draft.find_first_of("\r\n");
  if (end == std::string_view::npos || draft[end] == '\n') return "\n";
  return draft.substr(end + 1, 1) == "\n" ? "\r\n" : "\r";
}

// True when one of the draft's lines, ended by LF, CR LF or CR or by the draft's end, is "-- ".
bool HasSignatureSeparator(std::string_view draft) {
  size_t start = 0;
  while (start < draft.size()) {
    size_t end = draft.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = draft.size();
    if (draft.substr(start, end - start) == "-- ") return true;
    if (end < draft.size() && draft[end] == '\r' && draft.substr(end + 1, 1) == "\n") ++end;
    start = end + 1;
  }
  return false;
}

std::string ReadWhole(Program& program, const std::string& path) {
  int error = 0;
  std::unique_ptr<File> file = program.files.Open(path, OpenMode::kRead, &error);
  if (!file) {
    throw IoError(error, "open", path, ReadOpenFailure(program.files.HostPathOf(path), error));
  }
  std::string bytes;
  char piece[1 << 16];
  while (size_t got = file->Read(piece, sizeof piece)) bytes.append(piece, got);
  return bytes;
}

}  // namespace

std::optional<std::string> SignedDraft(std::string_view draft, std::string_view signature) {
  if (HasSignatureSeparator(draft)) return std::nullopt;
  const std::string_view line_end = LineEndOf(draft);
  std::string signed_draft(draft);
  if (!draft.empty() && draft.back() != '\n' && draft.back() != '\r') signed_draft += line_end;
  signed_draft += "-- ";
  signed_draft += line_end;
  for (char c : signature) {
    if (c == '\n') {
      signed_draft += line_end;
    } else {
      signed_draft += c;
    }
  }
  return signed_draft;
}

SignResult RunSign(Program& program) {
  try {
    program.random.SeedFromTime(program.console.Now());
    const std::string path = *ParseCommandLine(program).sign;
    const std::string draft = ReadWhole(program, path);
    // Signed already, by an earlier run or by hand: left as it is, and nothing counted.
    if (HasSignatureSeparator(draft)) return {};
    // A replacement would rename over a draft its owner made read-only.
    std::string cause;
    if (!program.files.MayWrite(path, &cause)) throw IoError(kIoAccessDenied, "write", path, cause);
    // Begun before the database is touched, so that a directory the draft cannot be replaced in
    // is found before a tagline is picked.
    int error = 0;
    std::unique_ptr<FileReplacement> replacement = program.files.BeginReplace(path, &error, &cause);
    if (!replacement) throw IoError(error, "create", path, cause);
    LastCompiled picked;
    Tagline tagline = PickUnattended(program, picked);
    replacement->file().Write(*SignedDraft(draft, PrintedTagline(program, tagline)));
    // A kill leaves the old draft or the signed one whatever the durability; the mail program
    // reads the draft at once, so the run does not wait for the disk, as a shell's append
    // does not.
    replacement->Commit(Durability::kNone);
    // Counted once the draft is in place: a signature that never reached it counts nothing.
    CountTagline(program, program.run.CurrentRecord, tagline);
    LeaveTextNewer(program, picked);
    return {};
  } catch (const ProgramEnd& end) {
    return {end.exit_code, FailureLine(program)};
  } catch (const IoError& error) {
    return {error.code(), IoErrorLine(program, error)};
  }
}

}  // namespace quipster
