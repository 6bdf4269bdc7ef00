// The use counts and dates of the compiled files that a compile of an edited source text
// replaces, found again by the lines of each tagline: a tagline whose lines equal an old
// tagline's keeps that tagline's count and date, equal taglines paired in order.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "database/records.h"
#include "program/program.h"

namespace quipster {

// The lines of one tagline, taken in as 128 bits: four 64-bit hashes, two of the even and two of
// the odd words of each line as a line record holds it (its length byte, then its characters, 8
// bytes a word), each pair sharing no multiplier, folded with the number of lines into two. Two
// taglines with the same digest are taken to be equal; for texts a person writes, two different
// ones meet with a chance of about n² / 2^128. The words are taken two at a time, so the four
// hashes go side by side rather than one after another.
class TaglineDigest {
 public:
  // A line of `length` characters (at most 80) at `text`, of which the 80 bytes from `text` must
  // be readable. Each word is made of two loads of the text: the text is read where it lies
  // rather than from the record just written, whose stores the loads would wait for.
  void AddLine(size_t length, const uint8_t* text) {
    const size_t bytes = 1 + length;
    uint64_t before = length;  // the byte before the next word's text
    size_t at = 0;             // in the record's bytes; its text's bytes are one lower
    for (; at + 16 <= bytes; at += 16) {
      const uint64_t t0 = Load(text + at);
      const uint64_t t1 = Load(text + at + 8);
      Mix(t0 << 8 | before, t1 << 8 | t0 >> 56);
      before = t1 >> 56;
    }
    if (at < bytes) {
      // A word is loaded only where it holds characters of the line.
      const size_t left = bytes - at;  // 1 to 15
      const uint64_t t0 = left >= 2 ? Load(text + at) : 0;
      const uint64_t even = (t0 << 8 | before) & Mask(left < 8 ? left : 8);
      uint64_t odd = 0;
      if (left > 8) {
        const uint64_t t1 = left >= 10 ? Load(text + at + 8) : 0;
        odd = (t1 << 8 | t0 >> 56) & Mask(left - 8);
      }
      Mix(even, odd);
    }
    ++lines_;
  }
  void Reset() { *this = {}; }

  uint64_t a() const { return Final(a_ ^ Final(c_ ^ lines_)); }
  uint64_t b() const { return Final(b_ + Final(d_ + lines_ * 0x9E3779B97F4A7C15)); }
  uint32_t lines() const { return lines_; }

 private:
  // Little-endian, whatever the processor; one load where it is little-endian (the compiler made
  // eight of the byte loop).
  static uint64_t Load(const uint8_t* p) {
    uint64_t w = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&w, p, sizeof w);
    } else {
      for (int i = 0; i < 8; ++i) w |= uint64_t{p[i]} << (8 * i);
    }
    return w;
  }
  // The first `bytes` (1 to 8) of a word.
  static uint64_t Mask(size_t bytes) { return ~uint64_t{0} >> (8 * (8 - bytes)); }
  void Mix(uint64_t even, uint64_t odd) {
    a_ = (a_ ^ even) * 0x87C37B91114253D5;
    a_ ^= a_ >> 31;
    c_ = (c_ ^ odd) * 0xA0761D6478BD642F;
    c_ ^= c_ >> 31;
    b_ = (b_ + even) * 0x4CF5AD432745937F;
    b_ ^= b_ >> 29;
    d_ = (d_ + odd) * 0xE7037ED1A0B428DB;
    d_ ^= d_ >> 29;
  }
  static uint64_t Final(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCD;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53;
    return h ^ (h >> 33);
  }
  uint64_t a_ = 0x243F6A8885A308D3;
  uint64_t b_ = 0x13198A2E03707344;
  uint64_t c_ = 0xA4093822299F31D0;
  uint64_t d_ = 0x082EFA98EC4E6C89;
  uint32_t lines_ = 0;
};

class KeptCounts {
 public:
  // Reads the line and index files named in `program`. None are kept when either file is
  // missing, or, with `damage` saying what is wrong, when they are damaged: a file that is not
  // a whole number of records, a record naming lines outside the line file, a negative field
  // (the use count too), a line of more than 80 characters.
  static KeptCounts Read(Program& program, std::string* damage);

  bool empty() const { return records_ == 0; }

  // The compile's taglines, in order, as it goes.
  void Add(const TaglineDigest& digest) {
    new_.push_back({digest.a(), digest.b(), static_cast<uint32_t>(new_.size())});
  }
  // Pairs the taglines added with the old ones, each with the first old tagline of the same
  // lines not yet paired.
  void Pair();
  // After Pair: the 12 bytes of an index record from its date on (DateAdded and UseCount, as
  // stored) of the old tagline paired with tagline `added` (counted from 0); null for none.
  const uint8_t* For(uint32_t added) const {
    const uint32_t r = old_for_new_[added];
    return r == kNone ? nullptr : index_.data() + size_t{r} * kIndexRecordSize + 6;
  }

  // A tagline's digest and its place, on either side. Sorted by all three, so that equal
  // taglines of each side come in the order of their places.
  struct Key {
    uint64_t a;
    uint64_t b;
    uint32_t at;
  };

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  uint32_t records_ = 0;
  std::vector<uint8_t> index_;  // the old index file
  // Both sides are sorted and paired in one pass: a table looked up tagline by tagline misses
  // the processor's caches at nearly every look-up once it holds a million taglines.
  std::vector<Key> old_;
  std::vector<Key> new_;
  std::vector<uint32_t> old_for_new_;
};

}  // namespace quipster
