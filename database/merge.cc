// The merge of two databases into a third.
//
// The destination is never half merged. Its new line and index files are written beside the old
// ones: first its own taglines, then each source's in turn, packed one after the other as the
// compiler lays them out. Only when every source is copied do they go in place, the line file
// first: its old lines keep their places in the new one, so the old index beside the new line
// file (a kill between the two renames) still describes exactly the old taglines. The sources are
// deleted, when asked, only after the destination is complete and its source text written.
#include "database/merge.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>

#include "database/compiler.h"
#include "database/database_names.h"
#include "database/database_picker.h"
#include "database/random_pick.h"
#include "database/record_file.h"
#include "database/source_export.h"
#include "driver/fatal_error.h"
#include "menu/menu_screens.h"

namespace quipster {
namespace {

// The extensions the compiler gives new files; existing files are found whatever their case.
constexpr std::string_view kSourceExtension = ".txt";
constexpr std::string_view kLineExtension = ".dta";
constexpr std::string_view kIndexExtension = ".idx";

std::string FileOf(std::string_view database, std::string_view extension) {
  return std::string(database) + std::string(extension);
}

bool Absent(int error) { return error == kIoFileNotFound || error == kIoPathNotFound; }

RecordFile OpenSource(Program& program, const std::string& name, size_t record_size) {
  std::unique_ptr<File> file = program.files.Open(name, OpenMode::kRead);
  if (!file) FatalError(program, 1);
  return RecordFile(std::move(file), record_size);
}

void Put(File& file, const LineRecord& record) {
  uint8_t bytes[kLineRecordSize];
  EncodeLineRecord(record, bytes);
  file.Write(bytes, sizeof bytes);
}

void Put(File& file, const IndexRecord& record) {
  uint8_t bytes[kIndexRecordSize];
  EncodeIndexRecord(record, bytes);
  file.Write(bytes, sizeof bytes);
}

// The next line the destination's line file gets; past the int32 FirstLine it cannot be named.
void CheckLineRoom(const std::string& name, int64_t next, int64_t more) {
  if (next + more <= INT32_MAX) return;
  throw IoError(kIoWriteFailed, "merge", name,
                "more lines than a line file can number; the destination was left as it was");
}

// Refuses a tagline whose lines are not all in its line file before anything is read for it.
void CheckLinesExist(RecordFile& lines, int64_t record, const IndexRecord& entry) {
  if (entry.LineCount < 1) return;
  const int64_t first = entry.FirstLine;
  const int64_t end = first + entry.LineCount;
  if (end <= lines.Count()) return;
  throw IoError(kIoReadPastEnd, "merge", lines.file().Name(),
                "tagline " + std::to_string(record + 1) + " names lines " + std::to_string(first) +
                    " to " + std::to_string(end - 1) + " but the line file holds " +
                    std::to_string(lines.Count()) + " lines; the destination was left as it was");
}

// Makes `database` the one the file names and the compiler's heading speak of.
void NameDatabase(Program& program, std::string_view database) {
  program.run.DatabaseName = database;
  SplitDatabaseName(program);
  NameDatabaseFiles(program);
}

// Brings a database up to date as every reader of one does: compiled again when it has a source
// text written after its compiled files (or none of those). Without a source text its compiled
// files are what it holds. Otherwise a destination's uncompiled taglines would be written over by
// its export, and a source destroyed after the merge would take its uncompiled edits with it.
void BringUpToDate(Program& program, std::string_view database) {
  const RunState run = program.run;
  const FileNames names = program.names;
  NameDatabase(program, database);
  if (program.files.Exists(program.names.SourceFile) && SourceIsNewer(program)) {
    CompileDatabase(program);
  }
  program.run = run;
  program.names = names;
}

// The base name the picker left in DatabaseName: everything after its directory, so that a
// listed name longer than 8 characters still names its own files.
std::string PickedBase(const Program& program) {
  std::string_view name = program.run.DatabaseName;
  size_t separator = name.find_last_of("\\:");
  std::string_view base = separator == std::string_view::npos ? name : name.substr(separator + 1);
  return base.empty() ? program.run.DatabaseBase.str() : std::string(base);
}

// One of the three pickers; false when Esc cancelled it.
bool Pick(Program& program, std::string_view label, int column, std::string& base) {
  PickDatabase(program, label, column);
  if (program.run.DatabaseName.empty()) return false;
  SplitDatabaseName(program);
  base = PickedBase(program);
  return true;
}

// A destroy question on `row`: Y for yes, N or Enter for no; other keys are ignored. With
// `answered_no` the answer is No without a key.
bool AskDestroy(Program& program, int row, char which, bool answered_no) {
  ScreenModel& screen = program.screen();
  const std::string question = std::string("Destroy contents of ") + which + " when completed?";
  screen.WriteAt(5, row, question + " (y/N)");
  bool yes = false;
  if (!answered_no) {
    while (true) {
      uint8_t key = program.console.ReadKey();
      if (key == kKeyExtended) {
        // The scan code that follows is no answer, even where it reads as a letter.
        program.console.ReadKey();
        continue;
      }
      key = static_cast<uint8_t>(std::toupper(key));
      if (key == 'Y') {
        yes = true;
        break;
      }
      if (key == 'N' || key == kKeyEnter) break;
    }
  }
  screen.GotoXY(5, row);
  screen.ClearToEndOfLine();
  screen.Write(question + (yes ? "  Yes" : "  No"));
  return yes;
}

// Deletes a database's three files. One that is not there (a database without a source text) is
// skipped; one that is there and stays is the input/output error.
void DeleteDatabase(Program& program, std::string_view database) {
  for (std::string_view extension : {kSourceExtension, kIndexExtension, kLineExtension}) {
    const std::string name = FileOf(database, extension);
    int error = 0;
    if (!program.files.Delete(name, &error) && error != kIoFileNotFound) {
      throw IoError(error, "delete", name, "cannot delete the merged database's file");
    }
  }
}

}  // namespace

int64_t CopyTaglines(Program& program, const std::vector<std::string>& sources,
                     std::string_view destination) {
  FileSystem& files = program.files;

  // Every file is opened before anything is written, so a missing one changes nothing.
  struct Source {
    RecordFile index, lines;
  };
  std::vector<Source> opened;
  auto open_source = [&](const std::string& source) {
    RecordFile index = OpenSource(program, FileOf(source, kIndexExtension), kIndexRecordSize);
    RecordFile lines = OpenSource(program, FileOf(source, kLineExtension), kLineRecordSize);
    opened.push_back({std::move(index), std::move(lines)});
  };
  if (!sources.empty()) open_source(sources.front());

  const std::string index_name = FileOf(destination, kIndexExtension);
  const std::string line_name = FileOf(destination, kLineExtension);
  int error = 0;
  std::unique_ptr<File> old_index_file = files.Open(index_name, OpenMode::kRead, &error);
  // Only a destination that is not there starts empty; one that cannot be read would otherwise
  // lose its taglines to the new files.
  if (!old_index_file && !Absent(error)) {
    throw IoError(error, "open", index_name, "cannot read the destination's index");
  }
  std::unique_ptr<RecordFile> old_index, old_lines;
  if (old_index_file) {
    old_index = std::make_unique<RecordFile>(std::move(old_index_file), kIndexRecordSize);
    std::unique_ptr<File> file = files.Open(line_name, OpenMode::kRead);
    if (!file) FatalError(program, 3);
    old_lines = std::make_unique<RecordFile>(std::move(file), kLineRecordSize);
  }
  for (size_t i = 1; i < sources.size(); ++i) open_source(sources[i]);

  std::unique_ptr<FileReplacement> line_file = files.BeginReplace(line_name);
  if (!line_file) FatalError(program, 13);
  std::unique_ptr<FileReplacement> index_file = files.BeginReplace(index_name);
  if (!index_file) FatalError(program, 14);
  File& new_lines = line_file->file();
  File& new_index = index_file->file();
  int64_t lines_written = 0;
  int64_t records = 0;

  // The destination's own taglines, unchanged, and every line they use at the same place.
  if (old_index) {
    while (!old_index->AtEnd()) {
      program.IndexBuffer = old_index->ReadIndex();
      const IndexRecord& entry = program.IndexBuffer;
      if (entry.LineCount > 0) {
        CheckLinesExist(*old_lines, records, entry);
        lines_written =
            std::max<int64_t>(lines_written, int64_t{entry.FirstLine} + entry.LineCount);
      }
      Put(new_index, entry);
      ++records;
    }
    for (int64_t line = 0; line < lines_written; ++line) Put(new_lines, old_lines->ReadLine());
  }

  for (Source& source : opened) {
    int64_t record = 0;
    while (!source.index.AtEnd()) {
      program.IndexBuffer = source.index.ReadIndex();
      IndexRecord& entry = program.IndexBuffer;
      CheckLinesExist(source.lines, record, entry);
      CheckLineRoom(line_name, lines_written, std::max<int16_t>(entry.LineCount, 0));
      const int32_t first = entry.FirstLine;
      entry.FirstLine = static_cast<int32_t>(lines_written);
      Put(new_index, entry);
      if (entry.LineCount > 0 && source.lines.Position() != first) source.lines.Seek(first);
      for (int line = 0; line < entry.LineCount; ++line) {
        program.LineBuffer = source.lines.ReadLine();
        // Whatever followed the text in the source is blanks in the destination.
        program.LineBuffer.SetText(program.LineBuffer.Text());
        Put(new_lines, program.LineBuffer);
      }
      lines_written += std::max<int16_t>(entry.LineCount, 0);
      ++record;
      ++records;
    }
  }

  // The compiled files are not forced to the disk: the source text written from them next is,
  // and the sources are deleted only after that.
  line_file->Commit(/*sync=*/false);
  index_file->Commit(/*sync=*/false);
  return records;
}

void CopyTaglines(Program& program, std::string_view source, std::string_view destination) {
  CopyTaglines(program, std::vector<std::string>{std::string(source)}, destination);
}

void MergeDatabases(Program& program) {
  ScreenModel& screen = program.screen();
  RunState& run = program.run;

  ClearRows(screen, 5, 24);
  SplitDatabaseName(program);
  // The current database, put back whenever the merge is left early and before the copy. Kept
  // as it stands rather than rebuilt from the split, whose base name is cut to 8 characters.
  const PathString saved = run.DatabaseName;
  auto restore = [&] {
    run.DatabaseName = saved;
    SplitDatabaseName(program);
  };

  std::string a, b, c;
  screen.WriteAt(10, 13, "Select First");
  if (!Pick(program, "Source DataBase:", 15, a)) return restore();
  screen.WriteAt(10, 13, "Select Second");
  run.DatabaseName = saved;
  if (!Pick(program, "Source DataBase:", 15, b)) return restore();
  if (EqualNoCase(a, b)) {
    screen.WriteAt(7, 18, "ERROR: Cannot merge filebase with itself!");
    SoundTone(program.console, 220, 500);
    return restore();
  }
  screen.GotoXY(1, 13);
  screen.ClearToEndOfLine();
  run.DatabaseName = saved;
  if (!Pick(program, "Name of Source DataBase:", 7, c)) return restore();

  ClearRows(screen, 5, 24);
  screen.WriteAt(5, 7, "Function: Merge Bases");
  screen.WriteAt(5, 9, "Source File A: " + a);
  screen.WriteAt(5, 10, "Source File B: " + b);
  screen.WriteAt(5, 12, "Desitation  C: " + c);
  const bool a_is_c = EqualNoCase(a, c);
  const bool b_is_c = EqualNoCase(b, c);
  const bool destroy_a = AskDestroy(program, 14, 'A', a_is_c);
  const bool destroy_b = AskDestroy(program, 15, 'B', b_is_c);

  restore();
  const std::string directory = run.DatabaseDir.str();
  const std::string path_a = directory + a, path_b = directory + b, path_c = directory + c;
  // Another run's freshness check must not compile one of the three under the copy.
  std::unique_ptr<DirectoryLock> lock = program.files.LockDirectory(directory);

  BringUpToDate(program, path_a);
  BringUpToDate(program, path_b);
  if (!a_is_c && !b_is_c) BringUpToDate(program, path_c);
  std::vector<std::string> sources;
  if (!a_is_c) sources.push_back(path_a);
  if (!b_is_c) sources.push_back(path_b);
  const int64_t taglines = CopyTaglines(program, sources, path_c);

  // C is the current database from here on, its source text written from its files and its
  // compiled files left as new as that text, so the next freshness check keeps their counts.
  NameDatabase(program, path_c);
  ExportSource(program);
  LeaveCompiledFresh(program);
  // The tagline put out at the end of the run must be one of C's.
  run.CurrentRecord = static_cast<int32_t>(
      std::clamp<int64_t>(run.CurrentRecord, 0, std::max<int64_t>(taglines - 1, 0)));

  if (destroy_a) DeleteDatabase(program, path_a);
  if (destroy_b) DeleteDatabase(program, path_b);
}

}  // namespace quipster
