#include "database/source_export.h"

#include "database/tagline_walk.h"
#include "database/text_file.h"
#include "program/fatal_error.h"

namespace quipster {
namespace {

// The length is given because a view made from the pointer alone would stop at the zero byte and
// be empty. The mark keeps a stored empty line apart from the one that ends a tagline.
constexpr std::string_view kBlankLineMark("\0", 1);

// A tagline whose lines are not all in the line file is refused before anything is read for it.
constexpr LinesPastEndReport kLinesPastEnd{"export", "", "; the source text was left as it was"};

}  // namespace

std::unique_ptr<FileReplacement> WriteSourceCopy(Program& program) {
  ScreenModel& screen = program.screen();
  FileSystem& files = program.files;

  DatabaseFiles database = OpenDatabaseFiles(program);
  TaglineWalk walk(database, kLinesPastEnd);
  std::unique_ptr<FileReplacement> source = files.BeginReplace(program.names.SourceFile);
  if (!source) FatalError(program, FatalCode::kSourceFileNotFound);
  // The new text keeps the line ends and the byte order mark of the one it replaces, which
  // stays in place until then.
  if (FileStartsWithByteOrderMark(files, program.names.SourceFile)) {
    source->file().Write("\xEF\xBB\xBF", kByteOrderMarkSize);
  }
  TextWriter text(source->file(), LineEndsOf(files, program.names.SourceFile));

  int32_t written = 0;
  screen.WriteAt(20, 10, "Saving Source in: " + program.run.DatabaseBase.str() + ".TXT");
  screen.NewLine();
  while (!walk.AtEnd()) {
    ++written;
    screen.WriteAt(20, 12, "ReWriting Record: " + std::to_string(written));
    screen.NewLine();
    program.console.Refresh();
    program.IndexBuffer = walk.Next();
    walk.SeekLines(program.IndexBuffer);
    for (int line = 0; line < program.IndexBuffer.LineCount; ++line) {
      program.LineBuffer = walk.ReadLine();
      std::string_view stored = program.LineBuffer.Text();
      text.WriteLine(stored.empty() ? kBlankLineMark : stored);
    }
    text.WriteLine("");
  }
  // What followed the old text's end mark was never compiled, so only that text holds it.
  CopyTextAfterEndMark(files, program.names.SourceFile, source->file());
  source->file().Flush();
  database.index.Close();
  database.lines.Close();
  return source;
}

void ExportSource(Program& program) { WriteSourceCopy(program)->Commit(); }

}  // namespace quipster
