#include "database/fortune_export.h"

#include <memory>
#include <string>

#include "database/charset.h"
#include "database/compiler.h"
#include "database/database_names.h"
#include "database/freshness.h"
#include "database/tagline_walk.h"
#include "program/fatal_error.h"

namespace quipster {
namespace {

// Pieces of the file are handed on at about this size.
constexpr size_t kPiece = 1 << 16;

constexpr LinesPastEndReport kLinesPastEnd{"export", "", ""};

}  // namespace

int64_t WriteFortunes(Program& program, const std::function<void(std::string_view)>& out,
                      const FortuneFilter& keep) {
  FileSystem& files = program.files;
  SplitDatabaseName(program);
  NameDatabaseFiles(program);
  std::unique_ptr<DirectoryLock> lock = files.LockDirectory(program.run.DatabaseDir.view());
  if (files.Exists(program.names.SourceFile) && SourceIsNewer(program)) CompileNewerSource(program);

  DatabaseFiles database = OpenDatabaseFiles(program);

  // Every tagline's stored lines in index order, a blank line as empty; `on_line` gets each
  // and false from it ends the walk early; `on_end` follows each tagline's last line.
  auto walk = [&](auto&& on_line, auto&& on_end) {
    TaglineWalk taglines(database, kLinesPastEnd);
    taglines.Seek(0);
    while (!taglines.AtEnd()) {
      const int64_t record = taglines.Record();
      program.IndexBuffer = taglines.Next();
      const IndexRecord& entry = program.IndexBuffer;
      if (entry.LineCount < 1) continue;
      taglines.SeekLines(entry);
      for (int line = 0; line < entry.LineCount; ++line) {
        program.LineBuffer = taglines.ReadLine();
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
      // Identities are compared, not names, so another spelling of the same file is caught too.
      // `target` holds a value here, so an own file without an identity cannot match.
      if (files.Identity(*own) == target) {
        throw IoError(kIoAccessDenied, "export", std::string(file),
                      "is a file of the database being exported");
      }
    }
  }
  int error = 0;
  std::string cause;
  // Begun before WriteFortunes, so a target that cannot be created fails before the database is
  // locked or compiled.
  std::unique_ptr<FileReplacement> replacement = files.BeginReplace(file, &error, &cause);
  if (!replacement) throw IoError(error, "create", std::string(file), cause);
  File& out = replacement->file();
  const int64_t entries = WriteFortunes(program, [&](std::string_view piece) { out.Write(piece); });
  replacement->Commit(Durability::kContents);
  return entries;
}

}  // namespace quipster
