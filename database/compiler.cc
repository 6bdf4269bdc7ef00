// The database compiler: one pass over the source text, one line record per tagline line and
// one index record per tagline, with the progress shown on the screen as it goes.
//
// The compiled files are only ever replaced by a complete compile. Both new files are written
// beside the old ones and put in place at the end, so a refused line, an input/output error or
// a kill leaves the previous line and index files exactly as they were; their last-write times
// are then unchanged too, so the next freshness check still finds them older than the source
// and tries again.
#include "database/compiler.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <string>

#include "database/random_pick.h"
#include "database/records.h"
#include "database/text_file.h"
#include "driver/fatal_error.h"

namespace quipster {
namespace {

constexpr std::string_view kWorkingLabel = "Working Record: ";
constexpr std::string_view kReadingLabel = "Reading Line # ";
constexpr int kProgressColumn = 25;
constexpr int kWorkingRow = 12;
constexpr int kReadingRow = 13;
// The compiler shows at most this much of a refused line, as a line of the original's string
// type would hold.
constexpr size_t kShownLineMax = 255;

// The two progress lines, each written over the previous one at its place. A source of a
// million taglines updates them millions of times, so this stays to a few memory writes: the
// labels never change, so after their first showing only the number is written again, and the
// working-record number only when it has changed. The screen ends up exactly as if both whole
// lines had been written every time (a shorter number leaves the end of a longer one standing,
// as writing over it does), with the cursor at the start of the row below them.
class Progress {
 public:
  explicit Progress(ScreenModel& screen) : screen_(screen) {}

  void Show(int64_t working_record, int64_t reading_line) {
    if (!labels_shown_ || working_record != shown_record_) {
      ShowLine(kWorkingRow, kWorkingLabel, working_record);
      shown_record_ = working_record;
    }
    ShowLine(kReadingRow, kReadingLabel, reading_line);
    labels_shown_ = true;
  }

 private:
  void ShowLine(int row, std::string_view label, int64_t number) {
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
    static_cast<void>(ec);  // 24 characters hold any 64-bit number
    if (labels_shown_) {
      screen_.GotoXY(kProgressColumn + static_cast<int>(label.size()), row);
    } else {
      screen_.GotoXY(kProgressColumn, row);
      screen_.Write(label);
    }
    screen_.Write(std::string_view(digits, static_cast<size_t>(end - digits)));
    screen_.NewLine();
  }

  ScreenModel& screen_;
  bool labels_shown_ = false;
  int64_t shown_record_ = 0;
};

void WriteRecord(File& file, const LineRecord& record) {
  uint8_t bytes[kLineRecordSize];
  EncodeLineRecord(record, bytes);
  file.Write(bytes, sizeof bytes);
}

void WriteRecord(File& file, const IndexRecord& record) {
  uint8_t bytes[kIndexRecordSize];
  EncodeIndexRecord(record, bytes);
  file.Write(bytes, sizeof bytes);
}

}  // namespace

void CompileDatabase(Program& program) {
  ScreenModel& screen = program.screen();
  FileSystem& files = program.files;
  const FileNames& names = program.names;

  for (int row = 9; row <= 14; ++row) {
    screen.GotoXY(1, row);
    screen.ClearToEndOfLine();
  }
  screen.GotoXY(20, 10);
  screen.Write("Creating DataFile: ");
  screen.WriteLine(program.run.DatabaseBase.view());

  auto source_file = files.Open(names.SourceFile, OpenMode::kRead);
  if (!source_file) FatalError(program, 1);
  // The text's time as it is read: the new files are dated no earlier (below).
  const std::optional<FileTime> source_time = files.LastWriteTime(names.SourceFile);
  TextReader source(std::move(source_file));
  // The replacements remove their half-written files again if anything below ends the run.
  std::unique_ptr<FileReplacement> line_file = files.BeginReplace(names.LineFile);
  if (!line_file) FatalError(program, 13);
  std::unique_ptr<FileReplacement> index_file = files.BeginReplace(names.IndexFile);
  if (!index_file) FatalError(program, 14);
  File& lines = line_file->file();
  File& index = index_file->file();

  const CalendarDate today = program.console.Today();
  int64_t lines_written = 0;
  int64_t records_written = 0;
  int32_t collected = 0;
  int32_t working_record = 0;
  Progress progress(screen);

  // Closes the tagline of the `collected` lines just written.
  auto close_tagline = [&] {
    IndexRecord& record = program.IndexBuffer;
    record.FirstLine = static_cast<int32_t>(lines_written - collected);
    record.LineCount = static_cast<int16_t>(collected);
    record.UseCount = 0;
    record.DateAdded = today;
    WriteRecord(index, record);
    ++records_written;
    working_record = static_cast<int32_t>(records_written - 1);
    collected = 0;
  };

  std::string line;
  while (source.ReadLine(line)) {
    progress.Show(working_record, static_cast<int64_t>(collected) + 1);
    program.console.Refresh();  // the loop never waits, so the terminal is told when to show it
    if (line.empty()) {
      close_tagline();
      continue;
    }
    if (line.size() == 1 && line[0] == '\0') {
      // A blank line inside a tagline.
      program.LineBuffer.SetText(" ");
    } else if (line.size() > kMaxLineText) {
      screen.GotoXY(1, 15);
      screen.WriteLine(std::string_view(line).substr(0, kShownLineMax));
      screen.GotoXY(1, 18);
      screen.ClearToEndOfLine();
      FatalError(program, 10);
    } else {
      program.LineBuffer.SetText(line);
    }
    // LineCount is a 16-bit field: a longer tagline cannot be stored, and wrapping the count
    // would lose its lines.
    if (collected == INT16_MAX) FatalReport(program, kTaglineTooLong);
    WriteRecord(lines, program.LineBuffer);
    ++lines_written;
    ++collected;
  }
  if (collected > 0) close_tagline();

  // Putting the two new files in place. Each rename alone is atomic, but a kill can fall
  // between the two, and an old index beside a new line file would point at the wrong lines or
  // past the end of the file: the output would insert a wrong tagline or fail, and the editor
  // could save that mix back over the source text. The freshness check alone does not catch it:
  // after a forced compile the source need not be newer than the old index. So the old index is
  // removed first, after both new files are written out: from then until the new index is in place
  // there is no index, which the freshness check answers with a fresh compile. Nothing is lost
  // that this compile was not replacing anyway (the use counts and dates start afresh), and the
  // line file goes in before the index, so an index never describes a line file older than
  // itself. Write failures all come before the removal and leave both old files untouched.
  //
  // The new files are not forced to the disk before they go in place: they are rebuilt from the
  // source text whenever needed, and the wait would double the time of a large compile. A kill
  // cannot tear them (the renames see to that); only a power failure in the seconds after a
  // compile could leave them short, and /M rebuilds them.
  lines.Flush();
  index.Flush();
  int error = 0;
  if (!files.Delete(names.IndexFile, &error) && error != kIoFileNotFound) {
    throw IoError(error, "delete", names.IndexFile, "cannot remove the old index");
  }
  line_file->Commit(/*sync=*/false);
  index_file->Commit(/*sync=*/false);
  source.Close();
  // A source text dated ahead of the clock (copied from a machine whose clock runs fast, or a
  // clock set back) would otherwise stay newer than what was just made from it, and every run
  // would compile it again and reset every use count.
  LeaveCompiledFresh(program, source_time);
}

}  // namespace quipster
