// The editing run's working copies of the compiled files: made at the start, dropped or put in
// place at the end.
#include "editor/editor_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/compiler.h"
#include "database/freshness.h"
#include "database/records.h"
#include "database/source_export.h"
#include "platform/commit_record.h"
#include "program/fatal_error.h"

namespace quipster {
namespace {

// The directory of the database's files, locked while the compiled files are checked,
// compiled, copied or replaced, so that runs started meanwhile see them whole.
std::unique_ptr<DirectoryLock> LockDatabase(Program& program) {
  std::string_view index_name = program.names.IndexFile;
  size_t separator = index_name.find_last_of("\\:");
  return program.files.LockDirectory(
      separator == std::string_view::npos ? "" : index_name.substr(0, separator + 1));
}

// A working copy of a compiled file: an unfinished replacement of it, filled with its bytes.
std::unique_ptr<FileReplacement> MakeCopy(Program& program, const std::string& name,
                                          FatalCode code) {
  std::unique_ptr<File> original = program.files.Open(name, OpenMode::kRead);
  if (!original) FatalError(program, code);
  // A pick raises a count under this lock: the copy holds each count before it or after it.
  original->LockExclusive();
  std::unique_ptr<FileReplacement> copy = program.files.BeginReplace(name);
  if (!copy) FatalError(program, code);
  copy->CopyFrom(*original);
  return copy;
}

void CloseWindowFiles(EditorState& editor, bool report) {
  std::unique_ptr<RecordFile> index = std::move(editor.IndexFile);
  std::unique_ptr<RecordFile> lines = std::move(editor.LineFile);
  if (report) {
    if (index) index->Close();
    if (lines) lines->Close();
  }
}

void ForgetCopies(EditorState& editor) {
  editor.CopiesGoingOut = false;
  editor.LineCopy.reset();
  editor.IndexCopy.reset();
  editor.WorkLineFile.clear();
  editor.WorkIndexFile.clear();
}

std::optional<FileTime> Latest(std::optional<FileTime> a, std::optional<FileTime> b) {
  if (!a) return b;
  if (!b) return a;
  return std::max(*a, *b);
}

// The number a tagline of the edited database had before the taglines added and removed since
// the start: a removal moved every later one down, an addition every one from its place on up.
// A tagline added while editing takes the number of the one it was put in front of.
int32_t RecordBeforeEditing(const EditorState& editor, int32_t record) {
  for (auto move = editor.TaglineMoves.rbegin(); move != editor.TaglineMoves.rend(); ++move) {
    if (move->added) {
      if (record > move->record) --record;
    } else if (record >= move->record) {
      ++record;
    }
  }
  return record;
}

// The use counts of an index file, every record's, in order.
std::vector<int32_t> UseCounts(RecordFile& index) {
  std::vector<int32_t> counts;
  counts.reserve(static_cast<size_t>(index.Count()));
  index.Seek(0);
  while (!index.AtEnd()) counts.push_back(index.ReadIndex().UseCount);
  return counts;
}

// The number a tagline of the database as it was at the start has among the edited taglines,
// or -1 for one removed: RecordBeforeEditing the other way round.
int32_t RecordAfterEditing(const EditorState& editor, int32_t record) {
  for (const TaglineMove& move : editor.TaglineMoves) {
    if (move.added) {
      if (record >= move.record) ++record;
    } else if (record == move.record) {
      return -1;
    } else if (record > move.record) {
      --record;
    }
  }
  return record;
}

constexpr const char* kChangedMeanwhile =
    "Not saved: another run changed this DataBase while it was edited. Esc leaves.";

// Whether the database's files are still the ones the editing run began with (in place, where
// only a pick's count may have changed): another run's merge, compile or save replaces them,
// and its changes cannot be carried over.
bool UnchangedSinceStart(Program& program) {
  const FilesAtStart& start = Editor(program).AtStart;
  FileSystem& files = program.files;
  const FileNames& names = program.names;
  return start.lines && start.index && files.Identity(names.LineFile) == start.lines &&
         files.Identity(names.IndexFile) == start.index &&
         files.Identity(names.SourceFile) == start.source &&
         files.LastWriteTime(names.SourceFile) == start.source_time;
}

// Adds to the edited index the uses that other runs' picks counted in `index` (the database's
// own, locked) since the start, each to the tagline it was counted for. False when the index is
// no longer the one the editing run began with.
bool CarryOverUseCounts(Program& program, RecordFile& index) {
  EditorState& editor = Editor(program);
  if (index.file().Identity() != editor.AtStart.index) return false;
  const std::vector<int32_t> now = UseCounts(index);
  const std::vector<int32_t>& before = editor.AtStart.use_counts;
  if (now.size() != before.size()) return false;
  std::unique_ptr<File> copy_file = program.files.Open(editor.WorkIndexFile, OpenMode::kReadWrite);
  if (!copy_file) FatalError(program, FatalCode::kCreatingIndexFile);
  RecordFile copy(std::move(copy_file), kIndexRecordSize);
  for (size_t record = 0; record < now.size(); ++record) {
    const int64_t raised = int64_t{now[record]} - before[record];
    if (raised <= 0) continue;
    const int32_t edited = RecordAfterEditing(editor, static_cast<int32_t>(record));
    if (edited < 0 || edited >= copy.Count()) continue;
    copy.Seek(edited);
    IndexRecord entry = copy.ReadIndex();
    entry.UseCount = static_cast<int32_t>(std::min<int64_t>(entry.UseCount + raised, INT32_MAX));
    copy.Seek(edited);
    copy.WriteIndex(entry);
  }
  copy.Close();
  return true;
}

}  // namespace

void BeginEditing(Program& program) {
  EditorState& editor = Editor(program);
  const FileNames& names = program.names;
  ForgetCopies(editor);
  editor.TaglineMoves.clear();
  std::unique_ptr<DirectoryLock> lock = LockDatabase(program);
  if (!program.files.Exists(names.IndexFile) || !program.files.Exists(names.LineFile) ||
      SourceIsNewer(program)) {
    CompileNewerSource(program);
  }
  editor.LineCopy = MakeCopy(program, names.LineFile, FatalCode::kCreatingDataFile);
  editor.IndexCopy = MakeCopy(program, names.IndexFile, FatalCode::kCreatingIndexFile);
  editor.WorkLineFile = editor.LineCopy->CopyName().str();
  editor.WorkIndexFile = editor.IndexCopy->CopyName().str();
  FilesAtStart& start = editor.AtStart;
  start.lines = program.files.Identity(names.LineFile);
  start.index = program.files.Identity(names.IndexFile);
  start.source = program.files.Identity(names.SourceFile);
  start.source_time = program.files.LastWriteTime(names.SourceFile);
  std::unique_ptr<File> copy = program.files.Open(editor.WorkIndexFile, OpenMode::kRead);
  if (!copy) FatalError(program, FatalCode::kCreatingIndexFile);
  RecordFile counts(std::move(copy), kIndexRecordSize);
  start.use_counts = UseCounts(counts);
}

const char* SaveRefusal(Program& program) {
  EditorState& editor = Editor(program);
  std::unique_ptr<DirectoryLock> lock = LockDatabase(program);
  if (!UnchangedSinceStart(program)) return kChangedMeanwhile;
  editor.SaveLock = std::move(lock);
  return nullptr;
}

void StartKeepingCopies(Program& program) {
  EditorState& editor = Editor(program);
  if (!editor.EditsMade || editor.CopiesGoingOut || !editor.LineCopy || !editor.IndexCopy) return;
  editor.CopiesGoingOut = true;
  editor.LineCopy->StartWriteBack();
  editor.IndexCopy->StartWriteBack();
}

void DropEdits(Program& program) {
  EditorState& editor = Editor(program);
  editor.SaveLock.reset();
  CloseWindowFiles(editor, /*report=*/false);
  ForgetCopies(editor);
  std::unique_ptr<File> index = program.files.Open(program.names.IndexFile, OpenMode::kRead);
  const int64_t count = index ? static_cast<int64_t>(index->Size() / kIndexRecordSize) : 0;
  int32_t& current = program.run.CurrentRecord;
  // The tagline chosen under the cursor, in the numbering of the database as it was again.
  current = RecordBeforeEditing(editor, current);
  editor.TaglineMoves.clear();
  if (current > count - 1) current = static_cast<int32_t>(count - 1);
  if (current < 0) current = 0;
}

bool KeepEdits(Program& program) {
  EditorState& editor = Editor(program);
  FileSystem& files = program.files;
  FileNames& names = program.names;
  // A source text the user may not write is not replaced either, although the rename could:
  // refused before anything changes, as a source text that cannot be made.
  std::string cause;
  if (!files.MayWrite(names.SourceFile, &cause)) {
    FatalErrorWithCause(program, FatalCode::kSourceFileNotFound, names.SourceFile + ": " + cause);
  }
  CloseWindowFiles(editor, /*report=*/true);
  // The copies hold their final contents from here on (only their dates change): the disk writes
  // them out while the source text is exported, and their Commit below waits for less.
  editor.LineCopy->StartWriteBack();
  editor.IndexCopy->StartWriteBack();
  std::unique_ptr<DirectoryLock> lock =
      editor.SaveLock ? std::move(editor.SaveLock) : LockDatabase(program);
  // Held until the new files are in place: a pick waits for it, then finds them, and the use
  // counts carried over are the last ones.
  int error = 0;
  std::unique_ptr<File> index = files.Open(names.IndexFile, OpenMode::kRead, &error);
  if (!index && error != kIoFileNotFound && error != kIoPathNotFound) {
    throw IoError(error, "open", names.IndexFile, "cannot read the index");
  }
  if (!index) return false;  // removed by another run
  index->LockExclusive();
  RecordFile counted(std::move(index), kIndexRecordSize);
  if (!UnchangedSinceStart(program) || !CarryOverUseCounts(program, counted)) return false;

  // The new source text must be dated after the compiled files it replaces the meaning of, so
  // that, should the run end before they are replaced too, the next freshness check rebuilds
  // them from it. Nothing waits for the clock to pass their dates (they may be dated ahead of
  // it): the text is given the date it needs below.
  const std::optional<FileTime> old_compiled =
      Latest(files.LastWriteTime(names.LineFile), files.LastWriteTime(names.IndexFile));

  std::unique_ptr<FileReplacement> text;
  {
    // The export and the dating read and change the copies under the compiled files' names.
    struct CopiesNamed {
      FileNames& names;
      std::string lines, index;
      ~CopiesNamed() {
        names.LineFile = std::move(lines);
        names.IndexFile = std::move(index);
      }
    } named{names, std::exchange(names.LineFile, editor.WorkLineFile),
            std::exchange(names.IndexFile, editor.WorkIndexFile)};
    text = WriteSourceCopy(program);
    const std::string text_copy = text->CopyName().str();
    // Written no later than they are dated (a clock behind theirs, or one that has not ticked
    // since): the new text is dated just after them.
    std::optional<FileTime> source = files.LastWriteTime(text_copy);
    if (source && old_compiled && *source <= *old_compiled &&
        !files.SetLastWriteTime(text_copy, *old_compiled + 1)) {
      throw IoError(FileSystem::ErrorCode(errno), "set the time of", names.SourceFile,
                    std::strerror(errno));
    }
    LeaveCompiledFresh(program, files.LastWriteTime(text_copy));
  }

  // One commit (platform/commit_record.h), which the next run completes after a kill. The text
  // goes first, then the old index: until the new one is in place there is none, which the
  // next freshness check answers with a compile from the new source text, and an index never
  // lies beside a line file it does not describe.
  CommitTogether(files,
                 {{CommitStep::kPutInPlace, text.get()},
                  {CommitStep::kRemoveOld, editor.IndexCopy.get(), "cannot remove the old index"},
                  {CommitStep::kPutInPlace, editor.LineCopy.get()},
                  {CommitStep::kPutInPlace, editor.IndexCopy.get()}},
                 Durability::kFull);
  ForgetCopies(editor);
  return true;
}

}  // namespace quipster
