#include "tagging/message_scan.h"

#include <memory>
#include <string>
#include <string_view>

#include "database/text_file.h"
#include "program/fatal_error.h"
#include "tagging/message_format.h"

namespace quipster {
namespace {

// Another run in the same directory may make the name again between our delete and our
// create; each attempt starts over, and only a name that will not go away gives up.
constexpr int kMaxCreateAttempts = 100;

bool IsCommandLine(std::string_view line) {
  return line.size() >= 5 && line.starts_with(kCommandLead) &&
         std::string_view("#$*&").find(line[4]) != std::string_view::npos;
}

// Reads an argument from the sixth character on. The last `hard_return` characters of the line
// are where the editor puts its hard-return characters, so they are not read; the sixth
// character always is. REQUIRES: the line has at least six characters.
template <typename Take>
void ReadArgument(std::string_view line, size_t hard_return, Take take) {
  const int64_t last = static_cast<int64_t>(line.size()) - static_cast<int64_t>(hard_return);
  for (int64_t pos = 6;; ++pos) {
    take(static_cast<unsigned char>(line[pos - 1]));
    if (pos + 1 > last) break;
  }
}

struct ScanState {
  bool mark_set = false;
  int32_t insert_mark = 0;
  bool tear_seen = false;
};

void ObeyCommand(Program& program, std::string_view line, ScanState& scan) {
  RunState& run = program.run;
  ScreenModel& screen = program.screen();
  const size_t h = run.HardReturn.size();
  switch (line[4]) {
    case '#':
      screen.WriteLine("Was using database: " + run.DatabaseName.str());
      if (line.size() < 6) FatalError(program, FatalCode::kEmbeddedCommandSyntax);
      run.DatabaseName.Clear();
      ReadArgument(line, h, [&](unsigned char c) {
        if (c == '"') return;
        if (c < 48 || c > 126 || c == '?') FatalError(program, FatalCode::kEmbeddedCommandSyntax);
        if (run.DatabaseName.size() < PathString::kTypedMax) {
          run.DatabaseName.Append(static_cast<char>(c));
        }
      });
      break;
    case '$':
      screen.WriteLine("Cancelling Tagline Insertion");
      run.InsertWanted = false;
      break;
    case '*':
      run.TagGap = 0;
      if (line.size() < 6) FatalError(program, FatalCode::kEmbeddedCommandSyntax);
      ReadArgument(line, h, [&](unsigned char c) {
        if (c < '0' || c > '9') FatalError(program, FatalCode::kEmbeddedCommandSyntax);
        if (run.TagGap > 9999) FatalError(program, FatalCode::kLineNumber);
        run.TagGap = run.TagGap * 10 + (c - '0');
      });
      screen.WriteLine("Now Inserting with " + std::to_string(run.TagGap) +
                       " line(s) between tag & tearline.");
      break;
    case '&':
      screen.WriteLine("Inserting Tag @ line " + std::to_string(run.MessageLineNo));
      scan.mark_set = true;
      scan.insert_mark = run.MessageLineNo;
      break;
  }
}

// Makes the temporary copy afresh. The old name is removed first and the new file created
// exclusively, so a symbolic link planted under the name is never followed and a copy that
// another run still reads from is never written into.
std::unique_ptr<File> CreateTempCopy(Program& program) {
  for (int attempt = 0; attempt < kMaxCreateAttempts; ++attempt) {
    program.files.Delete(program.names.TempFile);
    if (auto file = program.files.Open(program.names.TempFile, OpenMode::kCreateNew)) return file;
  }
  return nullptr;
}

}  // namespace

void ScanMessage(Program& program) {
  RunState& run = program.run;
  std::unique_ptr<File> message_file =
      program.files.Open(program.names.MessageFile, OpenMode::kRead);
  if (!message_file) FatalError(program, FatalCode::kMessageFileNotFound);
  program.TempCopy.reset();
  std::unique_ptr<File> temp = CreateTempCopy(program);
  if (!temp) FatalError(program, FatalCode::kCreatingMessageTemplate);

  TextReader message(std::move(message_file));
  TextWriter copy(*temp);
  ScanState scan;
  run.MessageLineNo = 0;
  std::string line;
  while (message.ReadLine(line)) {
    const bool command = IsCommandLine(line);
    if (command) ObeyCommand(program, line, scan);
    std::string_view copied = line;
    if (IsTearLine(line)) {
      if (!scan.mark_set) {
        scan.mark_set = true;
        scan.insert_mark = run.MessageLineNo;
      }
      if (line.size() <= 4) {
        copied = kBareTearReplacement;
      } else {
        copy.WriteLine(std::string(kMarkerLine) + run.HardReturn.str());
        ++run.MessageLineNo;
      }
      scan.tear_seen = true;
    }
    if (line.starts_with(kTaglineLead) && run.InsertWanted)
      FatalError(program, FatalCode::kTaglineAlreadyInstalled);
    if (command) {
      program.screen().WriteLine("Deleting Embedded Command @ Line " +
                                 std::to_string(run.MessageLineNo));
    } else {
      copy.WriteLine(copied);
      if (!scan.tear_seen) ++run.MessageLineNo;
    }
  }
  if (scan.mark_set) run.TagGap = run.MessageLineNo - scan.insert_mark;

  // The copy stays open for the output, which reads it back through this handle.
  temp->Flush();
  program.TempCopy = std::move(temp);
  message.Close();
}

}  // namespace quipster
