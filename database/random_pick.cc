// The freshness check and the random pick: the compiled files are rebuilt when they are
// missing or when the source text was written after either of them, and then CurrentRecord is
// drawn from the index records.
#include "database/random_pick.h"

#include <cstdint>
#include <memory>
#include <string_view>

#include "database/compiler.h"
#include "database/freshness.h"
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

}  // namespace

void PickTagline(Program& program) {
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

  if (SourceIsNewer(program)) {
    // The compiler puts new files in place, so the handles held here would still count the
    // old index.
    index.reset();
    lines.reset();
    source.reset();
    CompileDatabase(program);
    index = Reopen(files, names.IndexFile);
  }

  const PickShape& shape = program.linux_options.shape;
  if (shape.Narrows()) {
    ShapedPick(program, shape);
    return;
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
        return;
      }
      pick = random.DrawRandom(n);
    } while (!HasLines(*index, pick));
  }
  program.run.CurrentRecord = static_cast<int32_t>(pick);
}

}  // namespace quipster
