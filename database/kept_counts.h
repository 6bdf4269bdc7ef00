// The use counts and dates of the compiled files that a compile of an edited source text
// replaces, found again by the lines of each tagline: a tagline whose lines equal an old
// tagline's keeps that tagline's count and date, equal taglines paired in order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "program/program.h"

namespace quipster {

// The lines of one tagline, taken in as 128 bits: two 64-bit hashes that share no multiplier, of
// each line's length byte and characters in turn, and of the number of lines. Two taglines
// with the same digest are taken to be equal; for texts a person writes, two different ones
// meet with a chance of about n² / 2^128.
class TaglineDigest {
 public:
  // `record`: a line record's length byte and text (at most 80). The 88 bytes from `record`
  // must be readable: the last word is read whole and cut to the length.
  void AddLine(const uint8_t* record) {
    const size_t bytes = size_t{1} + record[0];
    size_t at = 0;
    for (; at + 8 <= bytes; at += 8) Mix(Load(record + at));
    if (at < bytes) Mix(Load(record + at) & (~uint64_t{0} >> (8 * (8 - (bytes - at)))));
    ++lines_;
  }
  void Reset() { *this = {}; }

  uint64_t a() const { return Final(a_ ^ lines_); }
  uint64_t b() const { return Final(b_ + lines_ * 0x9E3779B97F4A7C15); }
  uint32_t lines() const { return lines_; }

 private:
  static uint64_t Load(const uint8_t* p) {
    uint64_t w = 0;
    for (int i = 0; i < 8; ++i) w |= uint64_t{p[i]} << (8 * i);
    return w;
  }
  void Mix(uint64_t w) {
    a_ = (a_ ^ w) * 0x87C37B91114253D5;
    a_ ^= a_ >> 31;
    b_ = (b_ + w) * 0x4CF5AD432745937F;
    b_ ^= b_ >> 29;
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

  // The 12 bytes of an index record from its date on (DateAdded and UseCount, as stored) of the
  // first old tagline not yet taken with these lines; null when none is left. Takes it.
  const uint8_t* Take(const TaglineDigest& digest);

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  // A group of equal old taglines. The slot holds 32 bits of the digest, so that a look-up
  // passes over the slots of other groups without reading their taglines' digests.
  struct Slot {
    uint32_t tag = 0;
    uint32_t next = kNone;   // the group's next tagline not taken; kNone once all are taken
    uint32_t first = kNone;  // a tagline of the group, for its whole digest; kNone: empty slot
  };
  // The slot of the group with this digest, or the empty slot where it would go.
  size_t Find(uint64_t a, uint64_t b) const;

  uint32_t records_ = 0;
  std::vector<uint8_t> index_;       // the old index file
  std::vector<uint64_t> digests_;    // a and b of each old tagline (the line count in both)
  std::vector<uint32_t> next_same_;  // the next old tagline of the same lines, in order
  std::vector<Slot> slots_;          // open addressing on a, a power of two
};

}  // namespace quipster
