// The shaped random pick. The index file is read once, in large blocks; the line file only when
// a width is asked for, and then only the length byte of each line counts.
#include "database/random_pick_shape.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "database/records.h"
#include "program/fatal_error.h"

namespace quipster {
namespace {

constexpr size_t kRecordsPerBlock = 8192;

// The fields of an index record that the filters test, with the record's own number; the date is
// left out, so a large index costs little memory.
struct Candidate {
  uint32_t record;
  int32_t first_line;
  int16_t line_count;
  int32_t use_count;
};

// Each byte is widened to unsigned before its shift, so a high top byte cannot overflow a signed
// int; bytes FE FF FF FF give -2.
int32_t ReadInt32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}

int16_t ReadInt16(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

// One flag per line record: true when the stored line is wider than `max_width`.
std::vector<bool> WideLines(File& lines, int max_width) {
  // Division drops a partial record at the end of the file.
  const uint64_t count = lines.Size() / kLineRecordSize;
  std::vector<bool> wide(count);
  std::vector<uint8_t> block(kRecordsPerBlock * kLineRecordSize);
  lines.Seek(0);
  for (uint64_t first = 0; first < count; first += kRecordsPerBlock) {
    // The last block may be short: 10000 records are read as 8192 and then 1808.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kRecordsPerBlock, count - first));
    lines.ReadExact(block.data(), n * kLineRecordSize);
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* record = block.data() + i * kLineRecordSize;
      // A length byte above 80 counts as 80, the most a record can hold, so a limit of 80 or more
      // flags no line.
      wide[first + i] = std::min<int>(record[0], kMaxLineText) > max_width;
    }
  }
  return wide;
}

bool FitsWidth(const Candidate& c, const std::vector<bool>& wide) {
  // Negative values must go before the casts below, which would turn them into huge unsigned
  // numbers.
  if (c.first_line < 0 || c.line_count < 0) return false;
  const uint64_t end = uint64_t(c.first_line) + uint64_t(c.line_count);
  if (end > wide.size()) return false;
  for (uint64_t line = uint64_t(c.first_line); line < end; ++line) {
    if (wide[line]) return false;
  }
  return true;
}

}  // namespace

std::vector<uint32_t> QualifyingTaglines(File& index, File& lines, const PickShape& shape) {
  // The cap keeps every record number within uint32_t.
  const uint64_t count = std::min<uint64_t>(index.Size() / kIndexRecordSize, UINT32_MAX);
  std::vector<Candidate> candidates;
  std::vector<uint8_t> block(kRecordsPerBlock * kIndexRecordSize);
  index.Seek(0);
  for (uint64_t first = 0; first < count; first += kRecordsPerBlock) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kRecordsPerBlock, count - first));
    index.ReadExact(block.data(), n * kIndexRecordSize);
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* record = block.data() + i * kIndexRecordSize;
      Candidate c{static_cast<uint32_t>(first + i), ReadInt32(record), ReadInt16(record + 4),
                  ReadInt32(record + 14)};
      // A tagline of no lines would put out nothing: an empty signature, counted.
      if (c.line_count < 1) continue;
      // A limit of 0 means no limit.
      if (shape.max_lines > 0 && c.line_count > shape.max_lines) continue;
      candidates.push_back(c);
    }
  }
  if (shape.max_width > 0) {
    std::vector<bool> wide = WideLines(lines, shape.max_width);
    std::erase_if(candidates, [&](const Candidate& c) { return !FitsWidth(c, wide); });
  }
  // This comes last, so the minimum is taken among the taglines that passed the other limits:
  // survivors used 3 and 1 times leave the second, even if a rejected one was never used. Ties all
  // stay.
  if (shape.least_used && !candidates.empty()) {
    int32_t least = INT32_MAX;
    for (const Candidate& c : candidates) least = std::min(least, c.use_count);
    std::erase_if(candidates, [&](const Candidate& c) { return c.use_count != least; });
  }
  std::vector<uint32_t> numbers;
  numbers.reserve(candidates.size());
  for (const Candidate& c : candidates) numbers.push_back(c.record);
  return numbers;
}

void ShapedPick(Program& program, const PickShape& shape) {
  FileSystem& files = program.files;
  int error = 0;
  std::unique_ptr<File> index = files.Open(program.names.IndexFile, OpenMode::kRead, &error);
  if (!index) throw IoError(error, "open", program.names.IndexFile, "cannot open the index");
  std::unique_ptr<File> lines;
  if (shape.max_width > 0) {
    lines = files.Open(program.names.LineFile, OpenMode::kRead, &error);
    if (!lines) throw IoError(error, "open", program.names.LineFile, "cannot open the line file");
  }
  // Without a width limit the line file is not opened; the index only fills the reference, which
  // is then never read.
  std::vector<uint32_t> fitting = QualifyingTaglines(*index, lines ? *lines : *index, shape);
  if (fitting.empty()) FatalReport(program, kNoTaglineFits);
  const uint32_t k = static_cast<uint32_t>(fitting.size());
  RandomGenerator& random = program.random;
  const uint32_t m = random.DrawRandom(1000);
  uint32_t pick = 0;
  for (uint32_t i = 0; i <= m; ++i) pick = random.DrawRandom(k);
  // The draw is a position in the list, not a record number: with {0, 3, 4} a draw of 1 picks
  // record 3.
  program.run.CurrentRecord = static_cast<int32_t>(fitting[pick]);
}

}  // namespace quipster
