// The freshness check and the random pick: the compiled files are rebuilt when they are
// missing or when the source text was written after either of them, and then CurrentRecord is
// drawn from the index records.
#include "database/random_pick.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "database/compiler.h"
#include "database/freshness.h"
#include "database/kept_counts.h"
#include "database/random_pick_shape.h"
#include "database/records.h"
#include "program/fatal_error.h"

namespace quipster {
namespace {

// A plain pick that lands on a tagline of no lines draws again, up to this many times, before
// it looks through the whole index for the taglines that have lines: a database that is mostly
// empty taglines still ends soon, one with few of them costs a record read or two.
constexpr int kMaxRedraws = 32;

bool HasLines(File& index, uint32_t record) {
  uint8_t bytes[kIndexRecordSize];
  index.Seek(uint64_t{record} * kIndexRecordSize);
  index.ReadExact(bytes, sizeof bytes);
  return DecodeIndexRecord(bytes).LineCount > 0;
}

// Opens a compiled file again after a compile has just made it; the compiler leaves both in
// place when it returns, so a failure here is the platform's error.
std::unique_ptr<File> Reopen(FileSystem& files, const std::string& name) {
  int error = 0;
  std::unique_ptr<File> file = files.Open(name, OpenMode::kRead, &error);
  if (!file) throw IoError(error, "open", name, "cannot open the compiled file");
  return file;
}

// The one line that says what is wrong with a source text the compile refused, or none when the
// failure is not about the text itself.
std::optional<std::string> TextError(Program& program) {
  const FailureReport& failure = program.failure;
  if (failure.source_line == 0) return std::nullopt;
  const bool too_long_line = failure.code == static_cast<int>(FatalCode::kSourceLineTooLong);
  const bool too_long_tagline = failure.code == 0 && failure.message == kTaglineTooLong;
  if (!too_long_line && !too_long_tagline) return std::nullopt;
  std::string message = failure.message;
  if (message.back() == '.') message.pop_back();
  return "quipster: " + message + ": " + program.files.HostPathOf(program.names.SourceFile).str() +
         RefusedLinePlace(failure) + "; the last compiled taglines are used";
}

// Picks, compiling first when the compiled files are missing or stale. With `keep_last`, a
// stale pair that is whole stays in use when the text cannot be compiled; the answer then holds
// the index's time before the run.
std::optional<FileTime> Pick(Program& program, bool keep_last) {
  FileSystem& files = program.files;
  const FileNames& names = program.names;

  // Runs started together on one database would compile over one another: a compile removes
  // the old index before it puts the new one in place, and another run reopening the index in
  // that moment would find none. One run at a time checks, compiles and reopens.
  std::string_view index_name = names.IndexFile;
  size_t separator = index_name.find_last_of("\\:");
  std::unique_ptr<DirectoryLock> lock = files.LockDirectory(
      separator == std::string_view::npos ? "" : index_name.substr(0, separator + 1));

  std::unique_ptr<File> index = files.Open(names.IndexFile, OpenMode::kRead);
  if (!index) {
    CompileDatabase(program);
    index = Reopen(files, names.IndexFile);
  }
  std::unique_ptr<File> lines = files.Open(names.LineFile, OpenMode::kRead);
  if (!lines) {
    CompileDatabase(program);
    index = Reopen(files, names.IndexFile);
    lines = Reopen(files, names.LineFile);
  }
  std::unique_ptr<File> source = files.Open(names.SourceFile, OpenMode::kRead);
  if (!source) FatalError(program, FatalCode::kSourceFileNotFound);

  std::optional<FileTime> kept_time;

  if (SourceIsNewer(program)) {
    // The compiler puts new files in place, so the handles held here would still count the
    // old index.
    index.reset();
    lines.reset();
    source.reset();
    if (!keep_last) {
      CompileNewerSource(program);
    } else {
      const std::optional<FileTime> index_time = files.LastWriteTime(names.IndexFile);
      try {
        CompileNewerSource(program);
      } catch (const ProgramEnd&) {
        const std::optional<std::string> error = TextError(program);
        std::string damage;
        if (!error || !index_time || KeptCounts::Read(program, &damage).empty() ||
            !damage.empty()) {
          throw;
        }
        program.console.Note(*error);
        kept_time = index_time;
      }
    }
    index = Reopen(files, names.IndexFile);
  }

  const PickShape& shape = program.linux_options.shape;
  if (shape.Narrows()) {
    ShapedPick(program, shape);
    return kept_time;
  }

  const uint64_t count = index->Size() / kIndexRecordSize;
  const uint32_t n = count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
  RandomGenerator& random = program.random;
  // The generator is advanced by a random number of steps (1 to 1000) before the value that
  // counts, so consecutive runs seeded close together still land far apart.
  const uint32_t m = random.DrawRandom(1000);
  uint32_t pick = 0;
  for (uint32_t i = 0; i <= m; ++i) pick = random.DrawRandom(n);
  // A run with a Linux option puts out a tagline with lines, never an empty signature, while
  // the database has one. Drawing again keeps each of those equally likely; the design's runs
  // keep their draw over every record.
  if (program.linux_options.any && n > 0 && !HasLines(*index, pick)) {
    int redraws = 0;
    do {
      if (++redraws > kMaxRedraws) {
        index.reset();
        ShapedPick(program, shape);
        return kept_time;
      }
      pick = random.DrawRandom(n);
    } while (!HasLines(*index, pick));
  }
  program.run.CurrentRecord = static_cast<int32_t>(pick);
  return kept_time;
}

}  // namespace

void PickTagline(Program& program) { Pick(program, false); }

LastCompiled PickTaglineOrLastCompiled(Program& program) { return {Pick(program, true)}; }

void LeaveTextNewer(Program& program, const LastCompiled& last) {
  if (!last.index_time) return;
  const std::string& index = program.names.IndexFile;
  if (!program.files.SetLastWriteTime(index, *last.index_time)) {
    throw IoError(FileSystem::ErrorCode(errno), "set the time of", index, std::strerror(errno));
  }
}

}  // namespace quipster
