#include "tagging/message_scan.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "database/text_file.h"
#include "platform/directory_listings.h"
#include "platform/entry_kind.h"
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

// A line as the scan reads it: its first piece, which holds the whole line or, for a long one,
// far more than any rule looks at, and the reader the rest comes from.
struct ScannedLine {
  std::string_view head;
  TextReader& reader;
  bool goes_on() const { return reader.LineGoesOn(); }
};

// Reads an argument from the sixth character on. The last `hard_return` characters of the line
// are where the editor puts its hard-return characters, so they are not read; the sixth
// character always is. A long line's pieces are read as they come: the last `hard_return`
// characters seen are held back until more follow. REQUIRES: the line has at least six
// characters.
template <typename Take>
void ReadArgument(ScannedLine& line, size_t hard_return, Take take) {
  char held[8];  // HardReturn holds at most 5 characters
  size_t holding = 0;
  bool taken = false;
  auto feed = [&](std::string_view piece) {
    for (char c : piece) {
      if (holding == hard_return) {
        if (holding == 0) {
          take(static_cast<unsigned char>(c));
          taken = true;
          continue;
        }
        take(static_cast<unsigned char>(held[0]));
        taken = true;
        std::memmove(held, held + 1, holding - 1);
        --holding;
      }
      held[holding++] = c;
    }
  };
  feed(line.head.substr(5));
  std::string_view piece;
  while (line.goes_on() && line.reader.ReadLineView(piece)) feed(piece);
  if (!taken) take(static_cast<unsigned char>(held[0]));
}

struct ScanState {
  bool mark_set = false;
  int32_t insert_mark = 0;
  bool tear_seen = false;
};

// Obeys the command line, reading all of it.
void ObeyCommand(Program& program, ScannedLine& line, ScanState& scan) {
  RunState& run = program.run;
  ScreenModel& screen = program.screen();
  const size_t h = run.HardReturn.size();
  switch (line.head[4]) {
    case '#':
      screen.WriteLine("Was using database: " + run.DatabaseName.str());
      if (line.head.size() < 6) FatalError(program, FatalCode::kEmbeddedCommandSyntax);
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
      if (line.head.size() < 6) FatalError(program, FatalCode::kEmbeddedCommandSyntax);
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
  line.reader.SkipRestOfLine();
}

// Makes the temporary copy afresh. The old name is removed first and the new file created
// exclusively, so a symbolic link planted under the name is never followed and a copy that
// another run still reads from is never written into.
std::unique_ptr<File> CreateTempCopy(Program& program) {
  // A name not there yet is looked for once, not by the removal and the creation each.
  ListingScope listings;
  for (int attempt = 0; attempt < kMaxCreateAttempts; ++attempt) {
    program.files.Delete(program.names.TempFile);
    if (auto file = program.files.Open(program.names.TempFile, OpenMode::kCreateNew)) return file;
  }
  return nullptr;
}

}  // namespace

void ScanMessage(Program& program) {
  RunState& run = program.run;
  int error = 0;
  std::unique_ptr<File> message_file =
      program.files.Open(program.names.MessageFile, OpenMode::kRead, &error);
  if (!message_file) {
    // The message alone cannot tell a missing file from a FIFO or a directory given for one.
    const std::string& name = program.names.MessageFile;
    FatalErrorWithLinuxCause(program, FatalCode::kMessageFileNotFound,
                             program.files.LinuxPath(name).str() + ": " +
                                 ReadOpenFailure(program.files.HostPathOf(name), error));
  }
  program.TempCopy.reset();
  std::unique_ptr<File> temp;
  if (program.linux_options.message) {
    // A message named by a Linux path is copied beside itself, where its own rewrite must be
    // able to write anyway, into a file no more readable than it and without a name: nothing
    // stays behind, and no other user's file in a shared directory is in the way.
    std::string cause;
    temp =
        program.files.CreatePrivateBeside(program.names.MessageFile, "quipster", nullptr, &cause);
    if (!temp) FatalErrorWithCause(program, FatalCode::kCreatingMessageTemplate, cause);
  } else {
    temp = CreateTempCopy(program);
    if (!temp) FatalError(program, FatalCode::kCreatingMessageTemplate);
    // Before a line is in it: a private message's copy stays as private as the message.
    program.files.NarrowPermissions(*temp, program.names.MessageFile);
  }

  // The copy is written with the message's own line ends, and so is the message later.
  program.MessageLineEnds = LineEndsOf(*message_file);
  TextReader message(std::move(message_file));
  TextWriter copy(*temp, program.MessageLineEnds);
  ScanState scan;
  run.MessageLineNo = 0;
  std::string_view head;
  while (message.ReadLineView(head)) {
    ScannedLine line{head, message};
    // Each rule looks at a line's first few characters only, which the head holds however long
    // the line: a long line's first piece is a full buffer. A command line is never a tear line
    // nor a tagline, so what it changes cannot change these.
    const bool command = IsCommandLine(head);
    const bool tear = IsTearLine(head);
    const bool bare_tear = tear && !line.goes_on() && head.size() <= 4;
    const bool tagged = head.starts_with(kTaglineLead) && run.InsertWanted;
    if (command) ObeyCommand(program, line, scan);
    if (tear) {
      if (!scan.mark_set) {
        scan.mark_set = true;
        scan.insert_mark = run.MessageLineNo;
      }
      if (!bare_tear) {
        copy.WriteLine(std::string(kMarkerLine) + run.HardReturn.str());
        ++run.MessageLineNo;
      }
      scan.tear_seen = true;
    }
    if (tagged) FatalError(program, FatalCode::kTaglineAlreadyInstalled);
    if (command) {
      program.screen().WriteLine("Deleting Embedded Command @ Line " +
                                 std::to_string(run.MessageLineNo));
      continue;
    }
    if (bare_tear) {
      copy.WriteLine(kBareTearReplacement);
    } else {
      // A long line goes over in pieces, never held whole.
      copy.Write(head);
      std::string_view piece;
      while (line.goes_on() && message.ReadLineView(piece)) copy.Write(piece);
      copy.EndLine();
    }
    if (!scan.tear_seen) ++run.MessageLineNo;
  }
  if (scan.mark_set) run.TagGap = run.MessageLineNo - scan.insert_mark;

  // The copy stays open for the output, which reads it back through this handle.
  temp->Flush();
  program.TempCopy = std::move(temp);
  message.Close();
}

}  // namespace quipster
