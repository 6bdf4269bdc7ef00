#include "database/text_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quipster {
namespace {

// The blocks a whole text is read in when it is looked through once, outside the reader.
constexpr size_t kCopyBlock = size_t{1} << 20;

}  // namespace

LineEnds LineEndsOf(File& file, LineEnds if_none) {
  file.Seek(0);
  LineEnds ends = if_none;
  char block[4096];
  for (;;) {
    const size_t got = file.Read(block, sizeof block);
    const char* end = std::find_if(
        block, block + got, [](char c) { return c == '\r' || c == '\n' || c == kEndOfText; });
    if (end != block + got) {
      if (*end != kEndOfText) ends = *end == '\n' ? LineEnds::kLf : LineEnds::kCrLf;
      break;
    }
    if (got < sizeof block) break;
  }
  file.Seek(0);
  return ends;
}

LineEnds LineEndsOf(FileSystem& files, const std::string& name, LineEnds if_none) {
  std::unique_ptr<File> file = files.Open(name, OpenMode::kRead);
  if (!file) return if_none;
  return LineEndsOf(*file, if_none);
}

bool TextReader::Fill() {
  if (ended_) return false;
  if (!buffer_) {
    own_buffer_.reset(new char[kBufferBytes]);
    buffer_ = own_buffer_.get();
  }
  // Keep what is left unread at the front, and read behind it.
  const size_t left = end_ - pos_;
  const char* const fresh_start = buffer_ + left;
  const bool from_start = left == 0 && file_->Position() == 0;
  if (left > 0 && pos_ > 0) std::memmove(buffer_, buffer_ + pos_, left);
  pos_ = 0;
  end_ = left;
  size_t got;
  for (;;) {
    const uint64_t at = file_->Position();
    const size_t wanted = capacity_ - end_;
    got = file_->Read(buffer_ + end_, wanted);
    if (got < wanted) CheckNotCutShort();
    char* const fresh = buffer_ + end_;
    const void* eot = got > 0 ? std::memchr(fresh, kEndOfText, got) : nullptr;
    if (eot == nullptr) break;
    if (!pass_end_marks_) {
      // Nothing after a code 26 belongs to the text.
      got = static_cast<size_t>(static_cast<const char*>(eot) - fresh);
      end_mark_at_ = static_cast<int64_t>(at + got);
      ended_ = true;
      break;
    }
    char* const kept = std::remove(fresh, fresh + got, kEndOfText);
    end_marks_passed_ += fresh + got - kept;
    got = static_cast<size_t>(kept - fresh);
    if (got > 0) break;  // otherwise the block was all marks: read on
  }
  std::memset(buffer_ + end_ + got, 0, kViewSlack);
  end_block_ = kNoBlock;  // the text has moved, or grown into the block
  // A UTF-8 byte order mark at the very start marks the text's encoding; it is no part of the
  // first line.
  if (from_start && StartsWithByteOrderMark({fresh_start, got})) {
    pos_ = kByteOrderMarkSize;
  }
  if (got == 0) {
    ended_ = true;
    return false;
  }
  end_ += got;
  return true;
}

void TextReader::CheckNotCutShort() {
  if (file_->Position() >= file_->SizeAtOpen()) return;
  throw IoError(kIoReadPastEnd, "read", file_->Name(),
                std::string("the file changed or could not be read while it was ") + purpose_);
}

void TextReader::ReadFrom(const MappedFile& mapped) {
  // Only read: the buffer is filled once, and nothing is written into it.
  buffer_ = const_cast<char*>(mapped.data());
  const void* eot = std::memchr(buffer_, kEndOfText, mapped.size());
  end_ = eot ? static_cast<size_t>(static_cast<const char*>(eot) - buffer_) : mapped.size();
  if (eot) end_mark_at_ = static_cast<int64_t>(end_);
  capacity_ = SIZE_MAX;
  ended_ = true;
  mapped_ = true;
  pos_ = StartsWithByteOrderMark({buffer_, end_}) ? kByteOrderMarkSize : 0;
}

void TextReader::Rewind() {
  pos_ = 0;
  after_cr_ = false;
  goes_on_ = false;
  end_block_ = kNoBlock;
  if (mapped_) {
    if (StartsWithByteOrderMark({buffer_, end_})) pos_ = kByteOrderMarkSize;
    return;
  }
  file_->Seek(0);
  end_ = 0;
  ended_ = false;
  end_marks_passed_ = 0;
  end_mark_at_ = -1;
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
    if (!Fill()) return !goes_on_;
  }
  return false;
}

bool TextReader::ReadLine(std::string& line) {
  std::string_view view;
  if (!ReadLineView(view)) return false;
  line.assign(view);
  while (goes_on_ && ReadLineView(view)) line.append(view);
  return true;
}

void TextReader::SkipRestOfLine() {
  std::string_view piece;
  while (goes_on_ && ReadLineView(piece)) {
  }
}

size_t TextReader::NextEnd(size_t from) {
  size_t block = from & ~size_t{63};
  if (block != end_block_) {
    end_block_ = block;
    end_bits_ = LineEndBits(buffer_ + block);
  }
  uint64_t bits = end_bits_ & (~uint64_t{0} << (from & 63));
  while (bits == 0) {
    block += 64;
    if (block >= end_) return end_;
    end_block_ = block;
    end_bits_ = bits = LineEndBits(buffer_ + block);
  }
  return std::min(block + static_cast<size_t>(std::countr_zero(bits)), end_);
}

bool TextReader::ReadLineViewAtEdge(std::string_view& line) {
  if (AtEnd()) return false;
  size_t searched = 0;  // bytes from pos_ on known to hold no line end
  for (;;) {
    const size_t at = NextEnd(pos_ + searched);
    if (at < end_) {
      line = std::string_view(buffer_ + pos_, at - pos_);
      pos_ = at + 1;
      after_cr_ = buffer_[at] == '\r';
      goes_on_ = false;
      return true;
    }
    searched = end_ - pos_;
    // A full buffer without a line end is a piece of a longer line; Fill keeps the unread
    // text, moved to the front. The last line needs no line end.
    if (searched == capacity_ || !Fill()) {
      line = std::string_view(buffer_ + pos_, end_ - pos_);
      goes_on_ = searched == capacity_;
      pos_ = end_;
      return true;
    }
  }
}

int64_t LineNumberAt(File& file, uint64_t offset) {
  file.Seek(0);
  int64_t line = 1;
  bool after_cr = false;
  std::unique_ptr<char[]> block(new char[kCopyBlock]);
  for (uint64_t read = 0; read < offset;) {
    const size_t got =
        file.Read(block.get(), static_cast<size_t>(std::min<uint64_t>(kCopyBlock, offset - read)));
    if (got == 0) break;
    for (size_t i = 0; i < got; ++i) {
      const char c = block[i];
      // A CR ends a line, and so does an LF that is not the second half of a CR LF.
      if (c == '\r' || (c == '\n' && !after_cr)) ++line;
      after_cr = c == '\r';
    }
    read += got;
  }
  return line;
}

bool StartsWithByteOrderMark(std::string_view text) {
  return text.substr(0, kByteOrderMarkSize) == std::string_view("\xEF\xBB\xBF", 3);
}

bool FileStartsWithByteOrderMark(FileSystem& files, const std::string& name) {
  std::unique_ptr<File> file = files.Open(name, OpenMode::kRead);
  if (!file) return false;
  char start[kByteOrderMarkSize];
  const size_t got = file->Read(start, sizeof start);
  return StartsWithByteOrderMark({start, got});
}

void CopyTextAfterEndMark(FileSystem& files, const std::string& name, File& out) {
  std::unique_ptr<File> text = files.Open(name, OpenMode::kRead);
  if (!text) return;
  std::unique_ptr<char[]> block(new char[kCopyBlock]);
  bool copying = false;
  for (;;) {
    const size_t got = text->Read(block.get(), kCopyBlock);
    if (got == 0) break;
    const char* from = block.get();
    if (!copying) {
      from = static_cast<const char*>(std::memchr(block.get(), kEndOfText, got));
      if (from == nullptr) continue;
      copying = true;
    }
    out.Write(from, static_cast<size_t>(block.get() + got - from));
  }
  text->Close();
}

}  // namespace quipster
