#include "database/fortune_export.h"

#include <memory>
#include <string>

#include "database/charset.h"
#include "database/compiler.h"
#include "database/database_names.h"
#include "database/freshness.h"
#include "database/record_file.h"
#include "program/fatal_error.h"

namespace quipster {
namespace {

// Pieces of the file are handed on at about this size.
constexpr size_t kPiece = 1 << 16;

}  // namespace

int64_t WriteFortunes(Program& program, const std::function<void(std::string_view)>& out,
                      const FortuneFilter& keep) {
  FileSystem& files = program.files;
  SplitDatabaseName(program);
  NameDatabaseFiles(program);
  std::unique_ptr<DirectoryLock> lock = files.LockDirectory(program.run.DatabaseDir.view());
  if (files.Exists(program.names.SourceFile) && SourceIsNewer(program)) CompileNewerSource(program);

  std::unique_ptr<File> index_file = files.Open(program.names.IndexFile, OpenMode::kRead);
  if (!index_file) FatalError(program, FatalCode::kIndexFileNotFound);
  RecordFile index(std::move(index_file), kIndexRecordSize);
  std::unique_ptr<File> line_file = files.Open(program.names.LineFile, OpenMode::kRead);
  if (!line_file) FatalError(program, FatalCode::kDatabaseFileNotFound);
  RecordFile lines(std::move(line_file), kLineRecordSize);

  // Every tagline's stored lines in index order, a blank line as empty; `on_line` gets each
  // and false from it ends the walk early; `on_end` follows each tagline's last line.
  auto walk = [&](auto&& on_line, auto&& on_end) {
    index.Seek(0);
    for (int64_t record = 0; !index.AtEnd(); ++record) {
      program.IndexBuffer = index.ReadIndex();
      const IndexRecord& entry = program.IndexBuffer;
      if (entry.LineCount < 1) continue;
      if (int64_t{entry.FirstLine} + entry.LineCount > lines.Count()) {
        throw IoError(kIoReadPastEnd, "export", program.names.LineFile,
                      "tagline " + std::to_string(record + 1) + " names lines " +
                          std::to_string(entry.FirstLine) + " to " +
                          std::to_string(int64_t{entry.FirstLine} + entry.LineCount - 1) +
                          " but the line file holds " + std::to_string(lines.Count()) + " lines");
      }
      if (lines.Position() != entry.FirstLine) lines.Seek(entry.FirstLine);
      for (int line = 0; line < entry.LineCount; ++line) {
        program.LineBuffer = lines.ReadLine();
        std::string_view stored = program.LineBuffer.Text();
        // A blank line as the compiler stores it (or a code 0 kept as it was read).
        if (stored == " " || stored == std::string_view("\0", 1)) stored = {};
        if (!on_line(stored)) return;
      }
      on_end(record);
    }
  };

  // A code page 437 database goes out as UTF-8 in a UTF-8 locale. The set is --charset's or
  // the database's own, which takes a first reading of every line (an all-ASCII database never
  // asks the locale).
  bool cp437 = false;
  if (const std::string& named = program.linux_options.charset; !named.empty()) {
    cp437 = CharsetNamed(named) == Charset::kCp437;
  } else {
    CharsetDecision decision;
    walk(
        [&](std::string_view stored) {
          decision.Add(stored);
          return !decision.Decided();
        },
        [](int64_t) {});
    cp437 = decision.Result() == Charset::kCp437;
  }

  std::string text;
  text.reserve(kPiece + 128);
  int64_t entries = 0;
  size_t entry_start = 0;
  walk(
      [&](std::string_view stored) {
        if (cp437 && HasNonAscii(stored) && LocaleIsUtf8()) {
          text += Cp437ToUtf8(stored);
        } else {
          text += stored;
        }
        if (stored == "%") text += ' ';
        text += '\n';
        return true;
      },
      [&](int64_t record) {
        if (keep && !keep(record, std::string_view(text).substr(entry_start))) {
          text.resize(entry_start);
          return;
        }
        text += "%\n";
        ++entries;
        if (text.size() >= kPiece) {
          out(text);
          text.clear();
        }
        entry_start = text.size();
      });
  if (!text.empty()) out(text);
  return entries;
}

int64_t ExportFortunes(Program& program, std::string_view file) {
  FileSystem& files = program.files;
  SplitDatabaseName(program);
  NameDatabaseFiles(program);
  // Written over its own source text (or a compiled file) the database would be lost.
  if (std::optional<FileIdentity> target = files.Identity(file)) {
    for (const std::string* own :
         {&program.names.SourceFile, &program.names.LineFile, &program.names.IndexFile}) {
      if (files.Identity(*own) == target) {
        throw IoError(kIoAccessDenied, "export", std::string(file),
                      "is a file of the database being exported");
      }
    }
  }
  int error = 0;
  std::string cause;
  std::unique_ptr<FileReplacement> replacement = files.BeginReplace(file, &error, &cause);
  if (!replacement) throw IoError(error, "create", std::string(file), cause);
  File& out = replacement->file();
  const int64_t entries = WriteFortunes(program, [&](std::string_view piece) { out.Write(piece); });
  replacement->Commit(Durability::kContents);
  return entries;
}

}  // namespace quipster
