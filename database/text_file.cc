#include "database/text_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quipster {
namespace {

// The CRs among the 64 bytes at p, one bit each (bit i for p[i]). Lines are short and of every
// length, so a search that stops at each line's end mispredicts its way through the text; with
// the bits of a whole block at hand, finding each end is a count of zero bits.
uint64_t CrBits(const char* p) {
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi8('\r');
  uint64_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    bits |=
        static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr))))
        << (16 * i);
  }
  return bits;
#else
  uint64_t bits = 0;
  for (int i = 0; i < 64; ++i) bits |= static_cast<uint64_t>(p[i] == '\r') << i;
  return bits;
#endif
}

}  // namespace

bool TextReader::Fill() {
  if (ended_) return false;
  constexpr size_t kChunk = 1 << 16;
  // Keep what is left unread at the front, and make room for another chunk.
  size_t left = end_ - pos_;
  if (capacity_ - left < kChunk) {
    size_t capacity = std::max(capacity_ * 2, left + kChunk);
    std::unique_ptr<char[]> bigger(new char[capacity + kViewSlack]);
    if (left > 0) std::memcpy(bigger.get(), buffer_.get() + pos_, left);
    buffer_ = std::move(bigger);
    capacity_ = capacity;
  } else if (left > 0 && pos_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + pos_, left);
  }
  pos_ = 0;
  end_ = left;
  size_t got = file_->Read(buffer_.get() + end_, capacity_ - end_);
  std::memset(buffer_.get() + end_ + got, 0, kViewSlack);
  cr_block_ = kNoBlock;  // the text has moved, or grown into the block
  if (got == 0) {
    ended_ = true;
    return false;
  }
  // Nothing after a code 26 belongs to the text.
  if (const void* eot = std::memchr(buffer_.get() + end_, kEndOfText, got)) {
    got = static_cast<size_t>(static_cast<const char*>(eot) - (buffer_.get() + end_));
    ended_ = true;
  }
  end_ += got;
  return got > 0;
}

void TextReader::Rewind() {
  file_->Seek(0);
  pos_ = end_ = 0;
  ended_ = false;
  after_cr_ = false;
  cr_block_ = kNoBlock;
}

bool TextReader::AtEnd() {
  if (after_cr_) {
    // An LF right after the CR belongs to the line end. It is looked at only now, so that a
    // line just viewed stays where it is in the buffer.
    after_cr_ = false;
    if (pos_ >= end_) Fill();
    if (pos_ < end_ && buffer_[pos_] == '\n') ++pos_;
  }
  while (pos_ >= end_) {
    if (!Fill()) return true;
  }
  return false;
}

bool TextReader::ReadLine(std::string& line) {
  std::string_view view;
  if (!ReadLineView(view)) return false;
  line.assign(view);
  return true;
}

size_t TextReader::NextCr(size_t from) {
  size_t block = from & ~size_t{63};
  if (block != cr_block_) {
    cr_block_ = block;
    cr_bits_ = CrBits(buffer_.get() + block);
  }
  uint64_t bits = cr_bits_ & (~uint64_t{0} << (from & 63));
  while (bits == 0) {
    block += 64;
    if (block >= end_) return end_;
    cr_block_ = block;
    cr_bits_ = bits = CrBits(buffer_.get() + block);
  }
  return std::min(block + static_cast<size_t>(std::countr_zero(bits)), end_);
}

bool TextReader::ReadLineView(std::string_view& line) {
  if (AtEnd()) return false;
  size_t searched = 0;  // bytes from pos_ on known to hold no CR
  for (;;) {
    size_t cr = NextCr(pos_ + searched);
    if (cr < end_) {
      line = std::string_view(buffer_.get() + pos_, cr - pos_);
      pos_ = cr + 1;
      after_cr_ = true;
      return true;
    }
    searched = end_ - pos_;
    // Fill keeps the unread text, moved to the front of a buffer large enough for more.
    if (!Fill()) {
      // The last line needs no line end.
      line = std::string_view(buffer_.get() + pos_, end_ - pos_);
      pos_ = end_;
      return true;
    }
  }
}

}  // namespace quipster
