#include "database/text_file.h"

#include <algorithm>
#include <cstring>

namespace quipster {

bool TextReader::Fill() {
  if (ended_) return false;
  constexpr size_t kChunk = 1 << 16;
  // Keep what is left unread at the front, and make room for another chunk.
  size_t left = end_ - pos_;
  if (capacity_ - left < kChunk) {
    size_t capacity = std::max(capacity_ * 2, left + kChunk);
    std::unique_ptr<char[]> bigger(new char[capacity]);
    if (left > 0) std::memcpy(bigger.get(), buffer_.get() + pos_, left);
    buffer_ = std::move(bigger);
    capacity_ = capacity;
  } else if (left > 0 && pos_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + pos_, left);
  }
  pos_ = 0;
  end_ = left;
  size_t got = file_->Read(buffer_.get() + end_, capacity_ - end_);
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
}

bool TextReader::AtEnd() {
  while (pos_ >= end_) {
    if (!Fill()) return true;
  }
  return false;
}

bool TextReader::ReadLine(std::string& line) {
  if (AtEnd()) return false;
  line.clear();
  for (;;) {
    const char* start = buffer_.get() + pos_;
    size_t left = end_ - pos_;
    const void* cr = std::memchr(start, '\r', left);
    if (cr != nullptr) {
      size_t n = static_cast<size_t>(static_cast<const char*>(cr) - start);
      line.append(start, n);
      pos_ += n + 1;
      // An LF right after the CR belongs to the line end.
      if (pos_ >= end_) Fill();
      if (pos_ < end_ && buffer_[pos_] == '\n') ++pos_;
      return true;
    }
    line.append(start, left);
    pos_ = end_;
    if (AtEnd()) return true;  // the last line needs no line end
  }
}

}  // namespace quipster
