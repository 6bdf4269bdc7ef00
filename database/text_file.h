// The text conventions shared by the source text, the message and the temporary copy: a line
// ends at CR (an LF right after it is part of the line end), the text ends at the end of the
// file or at the first code 26, bytes are never translated, and lines are written with CR LF.
// Lines of any length are carried whole.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/files.h"

namespace quipster {

inline constexpr char kEndOfText = 26;

class TextReader {
 public:
  explicit TextReader(std::unique_ptr<File> file) : file_(std::move(file)) {}

  // Reads the next line into `line` (without its line end); false at the end of the text.
  bool ReadLine(std::string& line);
  // The same without a copy: `line` views the reader's buffer and stays valid until the next
  // read. For callers that go through many lines. At least kViewSlack bytes after the end of
  // the line can be read too (what they hold means nothing), so a caller can copy whole blocks.
  bool ReadLineView(std::string_view& line);
  static constexpr size_t kViewSlack = 96;
  bool AtEnd();
  // Starts again from the first line.
  void Rewind();
  void Close() { file_->Close(); }
  File& file() { return *file_; }

 private:
  bool Fill();  // false at the physical end of the file
  // The offset of the first CR in [from, end_), or end_.
  size_t NextCr(size_t from);
  static constexpr size_t kNoBlock = ~size_t{0};

  std::unique_ptr<File> file_;
  // Read-ahead: the unread text is buffer_[pos_, end_). Not zero-filled on allocation.
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool ended_ = false;     // code 26 seen, or the end of the file
  bool after_cr_ = false;  // the last line ended at a CR: an LF next still belongs to it
  // Where the CRs are in one 64-byte block of the buffer (from offset cr_block_), or kNoBlock.
  size_t cr_block_ = kNoBlock;
  uint64_t cr_bits_ = 0;
};

class TextWriter {
 public:
  explicit TextWriter(File& file) : file_(file) {}
  void WriteLine(std::string_view line) {
    file_.Write(line);
    file_.Write("\r\n", 2);
  }

 private:
  File& file_;
};

}  // namespace quipster
