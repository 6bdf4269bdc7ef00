#include "menu/change_database.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "database/compiler.h"
#include "database/database_names.h"
#include "database/database_picker.h"
#include "database/freshness.h"
#include "database/record_file.h"
#include "database/source_export.h"
#include "menu/menu_screens.h"
#include "program/fatal_error.h"

namespace quipster {
namespace {

bool Opens(Program& program, const std::string& name) {
  return program.files.Open(name, OpenMode::kRead) != nullptr;
}

// Lets go of the old database's files. A file that is not there holds nothing to let go of:
// starting in a directory without the default database and changing to one that exists is
// ordinary use, not an error. A file that is there but cannot be opened still ends the run.
void ReleaseOldDatabase(Program& program) {
  const FileNames& names = program.names;
  for (const std::string* name : {&names.SourceFile, &names.LineFile, &names.IndexFile}) {
    int error = 0;
    std::unique_ptr<File> file = program.files.Open(*name, OpenMode::kRead, &error);
    if (!file && error == kIoFileNotFound) continue;
    if (!file) FatalError(program, FatalCode::kClosingPreviousDatabase);
    file->Close();
  }
}

void BringIntoStep(Program& program) {
  if (!Opens(program, program.names.IndexFile)) CompileDatabase(program);
  if (!Opens(program, program.names.LineFile)) CompileDatabase(program);
  if (!Opens(program, program.names.SourceFile)) {
    // The text just written must not look newer than the files it came from, or the next
    // freshness check would compile it and reset every use count and date. It is dated as old
    // as the older of them before it goes in place, so that a kill at any moment leaves the
    // compiled files fresh: one rename, and nothing to put right after it.
    std::unique_ptr<FileReplacement> text = WriteSourceCopy(program);
    FileSystem& files = program.files;
    std::optional<FileTime> lines = files.LastWriteTime(program.names.LineFile);
    std::optional<FileTime> index = files.LastWriteTime(program.names.IndexFile);
    if (lines && index &&
        !files.SetLastWriteTime(text->CopyName().str(), std::min(*lines, *index))) {
      throw IoError(FileSystem::ErrorCode(errno), "set the time of", program.names.SourceFile,
                    std::strerror(errno));
    }
    text->Commit();
    return;
  }
  if (SourceIsNewer(program)) CompileNewerSource(program);
}

// The output at the end of the run must name a tagline of the new database.
void KeepCurrentRecordWithin(Program& program) {
  int64_t taglines = 0;
  if (std::unique_ptr<File> file = program.files.Open(program.names.IndexFile, OpenMode::kRead)) {
    taglines = RecordFile(std::move(file), kIndexRecordSize).Count();
  }
  int32_t& current = program.run.CurrentRecord;
  current =
      static_cast<int32_t>(std::clamp<int64_t>(current, 0, std::max<int64_t>(taglines - 1, 0)));
}

}  // namespace

void ChangeDatabase(Program& program) {
  ScreenModel& screen = program.screen();
  Console& console = program.console;
  IndexNameList list;
  ReadIndexNameList(program, list);
  ClearRows(screen, 5, 24);
  ListWindow window;
  screen.WriteAt(7, 14, "Name of new DataBase:");
  screen.NewLine();

  PathString chosen;
  while (true) {
    ShowIndexNameWindow(program, list, window);
    screen.WriteAt(30, 15, RightAligned(list.names[window.selection], 8));
    uint8_t key = console.ReadKey();
    if (key == kKeyExtended) {
      MoveInList(window, list.count, console.ReadKey());
    } else if (key == kKeyEsc) {
      return;
    } else if (key == kKeyEnter) {
      // Nothing to choose from: the same as Esc.
      if (list.count == 0) return;
      chosen = DatabaseNameFor(program, list.full_names[window.selection]);
      break;
    }
  }

  program.run.DatabaseName = chosen;
  ReleaseOldDatabase(program);
  SplitDatabaseName(program);
  NameDatabaseFiles(program);
  {
    // Runs meanwhile pick from the same database: they must neither find its index gone under
    // the compile nor the text just exported newer than the compiled files, which they would
    // compile, dropping every use count. They check and compile under this lock too.
    std::unique_ptr<DirectoryLock> lock = program.files.LockDirectory(program.run.DatabaseDir);
    BringIntoStep(program);
  }
  KeepCurrentRecordWithin(program);
}

}  // namespace quipster
