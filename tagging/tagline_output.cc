#include "tagging/tagline_output.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/tagline_reader.h"
#include "database/text_file.h"
#include "program/fatal_error.h"
#include "tagging/message_format.h"

namespace quipster {
namespace {

// "Error creating Outbound Message.": the rewritten message cannot be made.
constexpr FatalCode kMessageNotRewritten = FatalCode::kCreatingOutboundMessage;

// The tagline's lines as they go into the message and onto the console.
std::vector<std::string> TaglineLines(const Tagline& tagline, std::string_view hard_return) {
  std::vector<std::string> out;
  for (size_t i = 0; i < tagline.lines.size(); ++i) {
    std::string line(i == 0 ? kTaglineLead : kTaglineNextLead);
    line += tagline.lines[i].Text();
    line += hard_return;
    out.push_back(std::move(line));
  }
  return out;
}

// Reads the whole temporary copy: this run's own through the handle the scan kept, or, when
// there is none, the file of that name.
std::unique_ptr<TextReader> OpenTempCopy(Program& program) {
  std::unique_ptr<File> temp = std::move(program.TempCopy);
  if (!temp) temp = program.files.Open(program.names.TempFile, OpenMode::kRead);
  if (!temp) FatalError(program, FatalCode::kCreatingOutboundMessage);
  temp->Seek(0);
  return std::make_unique<TextReader>(std::move(temp));
}

// Removes the temporary copy's name, unless another run has made the name afresh since. The
// copy was only read here, so closing it has nothing left to report.
void DeleteTempCopy(Program& program, std::unique_ptr<TextReader> ours) {
  if (program.linux_options.message) return;  // that copy never kept a name
  std::optional<FileIdentity> named = program.files.Identity(program.names.TempFile);
  FileIdentity identity = ours->file().Identity();
  ours.reset();
  if (named && *named == identity) program.files.Delete(program.names.TempFile);
}

}  // namespace

void OutputTagline(Program& program) {
  RunState& run = program.run;
  ScreenModel& screen = program.screen();

  // The copy is read twice, to count its lines and then to write them out, rather than held:
  // a message may be of any size.
  std::unique_ptr<TextReader> temp;
  int64_t lines = 0;
  if (run.InsertWanted) {
    temp = OpenTempCopy(program);
    std::string_view piece;
    while (temp->ReadLineView(piece)) {
      if (!temp->LineGoesOn()) ++lines;
    }
  } else {
    run.MessageLineNo = 0;
    run.TagGap = 0;
  }
  CheckDatabaseFiles(program);

  if (!run.InsertWanted) {
    if (!run.EchoToConsole) return;
    CheckIndexWritable(program);
    Tagline tagline = ReadTagline(program, run.CurrentRecord);
    for (const std::string& line : TaglineLines(tagline, run.HardReturn)) screen.WriteLine(line);
    CountTagline(program, run.CurrentRecord, tagline);
    return;
  }

  // The message is written beside the old one and put in its place only when complete, and
  // the tagline is read and checked before that: any failure leaves the message as it was.
  // A message the user may not write is not replaced either, although the rename could.
  const int64_t target = int64_t{run.MessageLineNo} - run.TagGap + 1;
  const bool putting_out = target >= 1 && target <= lines + 1;
  const std::string& name = program.names.MessageFile;
  std::string cause;
  if (!program.files.MayWrite(name, &cause)) {
    FatalErrorWithCause(program, kMessageNotRewritten, name + ": " + cause);
  }
  if (putting_out) CheckIndexWritable(program);
  std::unique_ptr<FileReplacement> message = program.files.BeginReplace(name, nullptr, &cause);
  if (!message) FatalErrorWithCause(program, kMessageNotRewritten, name + ": " + cause);
  std::optional<Tagline> tagline;
  std::vector<std::string> tagline_lines;
  if (putting_out) {
    tagline = ReadTagline(program, run.CurrentRecord);
    tagline_lines = TaglineLines(*tagline, run.HardReturn);
  }

  TextWriter out(message->file(), program.MessageLineEnds);
  auto put_tagline = [&] {
    for (const std::string& line : tagline_lines) {
      out.WriteLine(line);
      if (run.EchoToConsole) screen.WriteLine(line);
    }
  };
  temp->Rewind();
  std::string_view piece;
  for (int64_t number = 1; temp->ReadLineView(piece); ++number) {
    if (number == target) put_tagline();
    // A long line goes over in pieces, never held whole.
    out.Write(piece);
    while (temp->LineGoesOn() && temp->ReadLineView(piece)) out.Write(piece);
    out.EndLine();
  }
  if (target == lines + 1) put_tagline();
  // The new message is on the disk before it takes the old one's place; the rename is not waited
  // for, since a crash that loses it leaves the old message whole, as a failed run does.
  message->Commit(Durability::kContents);
  // Counted only now that the message holds the tagline: a run that fails, or is killed, before
  // this counts nothing; a kill in the moment between loses one count, the lesser harm.
  if (tagline) CountTagline(program, run.CurrentRecord, *tagline);
  DeleteTempCopy(program, std::move(temp));
}

}  // namespace quipster
