#include "database/text_file.h"

#include <cstring>

namespace quipster {

bool TextReader::Fill() {
  if (ended_) return false;
  buffer_.erase(0, pos_);
  pos_ = 0;
  size_t old = buffer_.size();
  buffer_.resize(old + (1 << 16));
  size_t got = file_->Read(buffer_.data() + old, 1 << 16);
  buffer_.resize(old + got);
  if (got == 0) {
    ended_ = true;
    return false;
  }
  // Nothing after a code 26 belongs to the text.
  if (const void* eot = std::memchr(buffer_.data() + old, kEndOfText, got)) {
    buffer_.resize(static_cast<size_t>(static_cast<const char*>(eot) - buffer_.data()));
    ended_ = true;
  }
  return true;
}

bool TextReader::AtEnd() {
  while (pos_ >= buffer_.size()) {
    if (!Fill()) return true;
  }
  return false;
}

bool TextReader::ReadLine(std::string& line) {
  if (AtEnd()) return false;
  line.clear();
  for (;;) {
    const char* start = buffer_.data() + pos_;
    size_t left = buffer_.size() - pos_;
    const void* cr = std::memchr(start, '\r', left);
    if (cr != nullptr) {
      size_t n = static_cast<size_t>(static_cast<const char*>(cr) - start);
      line.append(start, n);
      pos_ += n + 1;
      // An LF right after the CR belongs to the line end.
      if (pos_ >= buffer_.size()) Fill();
      if (pos_ < buffer_.size() && buffer_[pos_] == '\n') ++pos_;
      return true;
    }
    line.append(start, left);
    pos_ = buffer_.size();
    if (!Fill()) return true;  // the last line needs no line end
  }
}

}  // namespace quipster
