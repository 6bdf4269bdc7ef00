#include "database/kept_counts.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "database/records.h"

namespace quipster {
namespace {

int32_t Signed32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}
int16_t Signed16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

// The line file is read forward through a window this many records long (160 KB), small
// enough that the lines read into it are still in the processor's cache when they are taken
// in; a tagline of more lines makes it as long as that tagline.
constexpr size_t kWindowRecords = 2 * 1024;

}  // namespace

KeptCounts KeptCounts::Read(Program& program, std::string* damage) {
  KeptCounts kept;
  FileSystem& files = program.files;
  std::unique_ptr<File> index = files.Open(program.names.IndexFile, OpenMode::kRead);
  std::unique_ptr<File> lines = files.Open(program.names.LineFile, OpenMode::kRead);
  if (!index || !lines) return kept;
  const uint64_t index_size = index->Size();
  const uint64_t line_size = lines->Size();
  auto damaged = [&](const std::string& what) {
    *damage = what;
    return KeptCounts();
  };
  if (index_size % kIndexRecordSize != 0) {
    return damaged(files.HostPathOf(program.names.IndexFile).str() +
                   " is not a whole number of records");
  }
  if (line_size % kLineRecordSize != 0) {
    return damaged(files.HostPathOf(program.names.LineFile).str() +
                   " is not a whole number of records");
  }
  const uint64_t count = index_size / kIndexRecordSize;
  const uint64_t line_count = line_size / kLineRecordSize;
  if (count == 0) return kept;
  if (count >= kNone) return damaged("the index holds too many taglines to pair");
  kept.index_.resize(index_size);
  index->ReadExact(kept.index_.data(), index_size);
  const auto records = static_cast<uint32_t>(count);

  // Each tagline's lines in place, in the order they lie in the line file (the order of the
  // records, unless the files were made otherwise), so the line file is read once, forward.
  std::vector<uint32_t> order;
  bool in_order = true;
  int64_t last_first = 0;
  for (uint32_t r = 0; r < records; ++r) {
    const uint8_t* record = kept.index_.data() + size_t{r} * kIndexRecordSize;
    const int64_t first = Signed32(record);
    const int64_t n = Signed16(record + 4);
    if (first < 0 || n < 0 || static_cast<uint64_t>(first + n) > line_count) {
      return damaged("index record " + std::to_string(r) + " names lines outside " +
                     files.HostPathOf(program.names.LineFile).str());
    }
    if (Signed32(record + 14) < 0) {
      return damaged("index record " + std::to_string(r) + " of " +
                     files.HostPathOf(program.names.IndexFile).str() + " has a use count below 0");
    }
    if (first < last_first) in_order = false;
    last_first = first;
  }
  if (!in_order) {
    order.resize(records);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
      return Signed32(kept.index_.data() + size_t{x} * kIndexRecordSize) <
             Signed32(kept.index_.data() + size_t{y} * kIndexRecordSize);
    });
  }

  kept.old_.resize(records);
  // Not cleared: each window is read before it is used.
  size_t window_records = 0;
  std::unique_ptr<uint8_t[]> window;
  uint64_t window_first = 0;  // the line records in the window: [window_first, window_end)
  uint64_t window_end = 0;
  for (uint32_t i = 0; i < records; ++i) {
    const uint32_t r = in_order ? i : order[i];
    const uint8_t* record = kept.index_.data() + size_t{r} * kIndexRecordSize;
    const auto first = static_cast<uint64_t>(Signed32(record));
    const auto n = static_cast<uint64_t>(Signed16(record + 4));
    if (first + n > window_end) {
      if (n > window_records || !window) {
        window_records = std::max<size_t>(
            n, static_cast<size_t>(std::min<uint64_t>(kWindowRecords, line_count)));
        window = std::make_unique_for_overwrite<uint8_t[]>(window_records * kLineRecordSize);
      }
      window_first = first;
      window_end = std::min(line_count, first + window_records);
      lines->Seek(first * kLineRecordSize);
      lines->ReadExact(window.get(), (window_end - window_first) * kLineRecordSize);
    }
    TaglineDigest digest;
    for (uint64_t line = first; line < first + n; ++line) {
      const uint8_t* text = window.get() + (line - window_first) * kLineRecordSize;
      if (text[0] > kMaxLineText) {
        return damaged("line record " + std::to_string(line) + " of " +
                       files.HostPathOf(program.names.LineFile).str() + " is " +
                       std::to_string(text[0]) + " characters long");
      }
      digest.AddLine(text[0], text + 1);
    }
    kept.old_[i] = {digest.a(), digest.b(), r};
  }
  kept.records_ = records;
  // The compile's taglines are about as many as the old ones.
  kept.new_.reserve(size_t{records} + records / 16 + 64);
  return kept;
}

namespace {

bool Less(const KeptCounts::Key& x, const KeptCounts::Key& y) {
  if (x.a != y.a) return x.a < y.a;
  if (x.b != y.b) return x.b < y.b;
  return x.at < y.at;
}

void InsertionSort(KeptCounts::Key* keys, size_t n) {
  for (size_t i = 1; i < n; ++i) {
    const KeptCounts::Key key = keys[i];
    size_t j = i;
    for (; j > 0 && Less(key, keys[j - 1]); --j) keys[j] = keys[j - 1];
    keys[j] = key;
  }
}

// Sorts by the byte of a at `shift` and the ones below it, then by b and at. The digests are
// evenly spread, so each byte divides the keys by about 256, and the few alike by the bytes
// taken are put in order one by one. A few hundred keys, and keys alike in all of a (equal
// taglines, mostly), are left to the library's sort.
void SortFrom(KeptCounts::Key* keys, size_t n, int shift) {
  constexpr size_t kFew = 32;
  if (n <= kFew) {
    InsertionSort(keys, n);
    return;
  }
  // A pass of 256 parts costs more than a comparison sort of a few hundred keys.
  constexpr size_t kSome = 512;
  if (shift < 0 || n <= kSome) {
    std::sort(keys, keys + n, Less);
    return;
  }
  auto digit = [shift](const KeptCounts::Key& key) {
    return static_cast<size_t>((key.a >> shift) & 0xFF);
  };
  size_t count[256] = {};
  for (size_t i = 0; i < n; ++i) ++count[digit(keys[i])];
  size_t start[257];
  size_t next[256];
  start[0] = 0;
  for (size_t d = 0; d < 256; ++d) {
    start[d + 1] = start[d] + count[d];
    next[d] = start[d];
  }
  // Each key is swapped straight into its byte's part, the parts filled from their starts. The
  // key read next is at one of 256 places, each moving forward, so the line ahead of each is
  // asked of the memory before it is needed.
  for (size_t d = 0; d < 256; ++d) {
    while (next[d] < start[d + 1]) {
      KeptCounts::Key key = keys[next[d]];
      size_t to = digit(key);
      while (to != d) {
        const size_t at = next[to]++;
        __builtin_prefetch(keys + std::min(at + 8, n - 1), 1);
        std::swap(key, keys[at]);
        to = digit(key);
      }
      keys[next[d]++] = key;
    }
  }
  for (size_t d = 0; d < 256; ++d) SortFrom(keys + start[d], count[d], shift - 8);
}

// Sorts by a, b and at, in place.
void SortKeys(std::vector<KeptCounts::Key>& keys) { SortFrom(keys.data(), keys.size(), 56); }

}  // namespace

void KeptCounts::Pair() {
  SortKeys(old_);
  SortKeys(new_);
  old_for_new_.assign(new_.size(), kNone);
  // Equal taglines of each side are in the order of their places, so the first old one meets
  // the first new one, and so on.
  size_t o = 0;
  for (const Key& key : new_) {
    while (o < old_.size() && (old_[o].a < key.a || (old_[o].a == key.a && old_[o].b < key.b))) ++o;
    if (o == old_.size()) break;
    if (old_[o].a == key.a && old_[o].b == key.b) old_for_new_[key.at] = old_[o++].at;
  }
  old_ = {};
  new_ = {};
}

}  // namespace quipster
