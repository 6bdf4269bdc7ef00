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

// The line file is read forward through a window this many records long: more than the
// longest tagline (32,767 lines), so every tagline's lines are in it at once.
constexpr size_t kWindowRecords = 48 * 1024;
// Bytes after the window that a digest's last word may read.
constexpr size_t kWindowSlack = 8;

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
    return damaged(files.HostPath(program.names.IndexFile) + " is not a whole number of records");
  }
  if (line_size % kLineRecordSize != 0) {
    return damaged(files.HostPath(program.names.LineFile) + " is not a whole number of records");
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
                     files.HostPath(program.names.LineFile));
    }
    if (Signed32(record + 14) < 0) {
      return damaged("index record " + std::to_string(r) + " of " +
                     files.HostPath(program.names.IndexFile) + " has a use count below 0");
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

  kept.digests_.resize(size_t{2} * records);
  std::vector<uint8_t> window(kWindowRecords * kLineRecordSize + kWindowSlack);
  uint64_t window_first = 0;  // the line records in the window: [window_first, window_end)
  uint64_t window_end = 0;
  for (uint32_t i = 0; i < records; ++i) {
    const uint32_t r = in_order ? i : order[i];
    const uint8_t* record = kept.index_.data() + size_t{r} * kIndexRecordSize;
    const auto first = static_cast<uint64_t>(Signed32(record));
    const auto n = static_cast<uint64_t>(Signed16(record + 4));
    if (first + n > window_end) {
      window_first = first;
      window_end = std::min(line_count, first + kWindowRecords);
      lines->Seek(first * kLineRecordSize);
      lines->ReadExact(window.data(), (window_end - window_first) * kLineRecordSize);
    }
    TaglineDigest digest;
    for (uint64_t line = first; line < first + n; ++line) {
      const uint8_t* text = window.data() + (line - window_first) * kLineRecordSize;
      if (text[0] > kMaxLineText) {
        return damaged("line record " + std::to_string(line) + " of " +
                       files.HostPath(program.names.LineFile) + " is " + std::to_string(text[0]) +
                       " characters long");
      }
      digest.AddLine(text);
    }
    kept.digests_[size_t{2} * r] = digest.a();
    kept.digests_[size_t{2} * r + 1] = digest.b();
  }

  // The groups of equal taglines, each a list in record order: built from the last record
  // back, each put in front of its group's list. The slots are found in random order, so each
  // is asked of the memory a few records ahead.
  size_t capacity = 16;
  while (capacity < size_t{2} * records) capacity *= 2;
  kept.slots_.assign(capacity, Slot{});
  kept.next_same_.assign(records, kNone);
  kept.records_ = records;
  constexpr uint32_t kAhead = 8;
  const size_t mask = capacity - 1;
  for (uint32_t r = records; r-- > 0;) {
    if (r >= kAhead)
      __builtin_prefetch(&kept.slots_[kept.digests_[size_t{2} * (r - kAhead)] & mask]);
    Slot& slot =
        kept.slots_[kept.Find(kept.digests_[size_t{2} * r], kept.digests_[size_t{2} * r + 1])];
    if (slot.first != kNone) kept.next_same_[r] = slot.next;
    slot.tag = static_cast<uint32_t>(kept.digests_[size_t{2} * r] >> 32);
    slot.first = r;
    slot.next = r;
  }
  return kept;
}

size_t KeptCounts::Find(uint64_t a, uint64_t b) const {
  const size_t mask = slots_.size() - 1;
  const auto tag = static_cast<uint32_t>(a >> 32);
  for (size_t at = a & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.first == kNone) return at;
    if (slot.tag == tag && digests_[size_t{2} * slot.first] == a &&
        digests_[size_t{2} * slot.first + 1] == b) {
      return at;
    }
  }
}

const uint8_t* KeptCounts::Take(const TaglineDigest& digest) {
  if (records_ == 0) return nullptr;
  Slot& slot = slots_[Find(digest.a(), digest.b())];
  if (slot.first == kNone || slot.next == kNone) return nullptr;
  const uint32_t r = slot.next;
  slot.next = next_same_[r];
  return index_.data() + size_t{r} * kIndexRecordSize + 6;
}

}  // namespace quipster
