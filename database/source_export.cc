#include "database/source_export.h"

#include "database/record_file.h"
#include "database/text_file.h"
#include "program/fatal_error.h"

namespace quipster {
namespace {

constexpr std::string_view kBlankLineMark("\0", 1);

// Refuses a record whose lines are not all in the line file, before anything is read for it.
void CheckLinesExist(const Program& program, int64_t record, const IndexRecord& entry,
                     int64_t line_count) {
  if (entry.LineCount < 1) return;
  int64_t first = entry.FirstLine;
  int64_t end = first + entry.LineCount;
  if (first >= 0 && end <= line_count) return;
  throw IoError(kIoReadPastEnd, "export", program.names.LineFile,
                "tagline " + std::to_string(record + 1) + " names lines " + std::to_string(first) +
                    " to " + std::to_string(end - 1) + " but the line file holds " +
                    std::to_string(line_count) + " lines; the source text was left as it was");
}

}  // namespace

std::unique_ptr<FileReplacement> WriteSourceCopy(Program& program) {
  ScreenModel& screen = program.screen();
  FileSystem& files = program.files;

  std::unique_ptr<File> index_file = files.Open(program.names.IndexFile, OpenMode::kRead);
  if (!index_file) FatalError(program, FatalCode::kIndexFileNotFound);
  RecordFile index(std::move(index_file), kIndexRecordSize);
  std::unique_ptr<File> line_file = files.Open(program.names.LineFile, OpenMode::kRead);
  if (!line_file) FatalError(program, FatalCode::kDatabaseFileNotFound);
  RecordFile lines(std::move(line_file), kLineRecordSize);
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
  const int64_t line_count = lines.Count();
  while (!index.AtEnd()) {
    ++written;
    screen.WriteAt(20, 12, "ReWriting Record: " + std::to_string(written));
    screen.NewLine();
    program.console.Refresh();
    program.IndexBuffer = index.ReadIndex();
    CheckLinesExist(program, written - 1, program.IndexBuffer, line_count);
    if (program.IndexBuffer.LineCount >= 1) lines.Seek(program.IndexBuffer.FirstLine);
    for (int line = 0; line < program.IndexBuffer.LineCount; ++line) {
      program.LineBuffer = lines.ReadLine();
      std::string_view stored = program.LineBuffer.Text();
      text.WriteLine(stored.empty() ? kBlankLineMark : stored);
    }
    text.WriteLine("");
  }
  // What followed the old text's end mark was never compiled, so only that text holds it.
  CopyTextAfterEndMark(files, program.names.SourceFile, source->file());
  source->file().Flush();
  index.Close();
  lines.Close();
  return source;
}

void ExportSource(Program& program) { WriteSourceCopy(program)->Commit(); }

}  // namespace quipster
