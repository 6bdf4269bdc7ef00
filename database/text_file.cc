#include "database/text_file.h"

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quipster {
namespace {

// Bytes kept readable, and zero, after the text in the buffer, so the search for a line's end
// can look at 16 bytes at a time without checking for the end of the buffer first.
constexpr size_t kSlack = 16;

// The first CR in [p, end), or null. Most lines are short: a call to memchr for each line costs
// more than this inline search through 16-byte blocks.
const char* FindCr(const char* p, const char* end) {
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi8('\r');
  for (; p < end; p += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)))) {
      const char* hit = p + __builtin_ctz(mask);
      return hit < end ? hit : nullptr;
    }
  }
  return nullptr;
#else
  return static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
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
    std::unique_ptr<char[]> bigger(new char[capacity + kSlack]);
    if (left > 0) std::memcpy(bigger.get(), buffer_.get() + pos_, left);
    buffer_ = std::move(bigger);
    capacity_ = capacity;
  } else if (left > 0 && pos_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + pos_, left);
  }
  pos_ = 0;
  end_ = left;
  size_t got = file_->Read(buffer_.get() + end_, capacity_ - end_);
  std::memset(buffer_.get() + end_ + got, 0, kSlack);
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

bool TextReader::ReadLineView(std::string_view& line) {
  if (AtEnd()) return false;
  size_t searched = 0;  // bytes from pos_ on known to hold no CR
  for (;;) {
    const char* start = buffer_.get() + pos_;
    const char* cr = FindCr(start + searched, buffer_.get() + end_);
    if (cr != nullptr) {
      size_t n = static_cast<size_t>(cr - start);
      line = std::string_view(start, n);
      pos_ += n + 1;
      after_cr_ = true;
      return true;
    }
    searched = end_ - pos_;
    // Fill keeps the unread text, moved to the front of a buffer large enough for more.
    if (!Fill()) {
      line =
          std::string_view(buffer_.get() + pos_, end_ - pos_);  // the last line needs no line end
      pos_ = end_;
      return true;
    }
  }
}

}  // namespace quipster
