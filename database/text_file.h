// The text conventions shared by the source text, the message and the temporary copy: a line
// ends at CR LF, at CR alone or at LF alone, the text ends at the end of the file or at the
// first code 26, and bytes are never translated. A text is written back with the line ends it
// was read with: LF when its first line end is a lone LF, CR LF otherwise.
//
// The reader holds a fixed buffer, whatever the input: a line longer than the buffer comes in
// pieces, so a file without a line end costs no more memory than any other.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "database/line_ends.h"
#include "platform/files.h"

namespace quipster {

inline constexpr char kEndOfText = 26;

// The line ends a text is written back with, from its first line end: kLf for a lone LF,
// kCrLf for a CR (with or without an LF after it). A text without a line end gives
// `if_none`. Reads from the start of `file`, without holding more than a small block, and
// leaves it positioned at the start again.
LineEnds LineEndsOf(File& file, LineEnds if_none = LineEnds::kCrLf);
// The same for the file of that name; `if_none` too when there is none or it cannot be read.
LineEnds LineEndsOf(FileSystem& files, const std::string& name, LineEnds if_none = LineEnds::kCrLf);

class TextReader {
 public:
  // The most a piece of a line holds: a longer line comes in pieces of this size (its last
  // piece shorter), the first of them always full.
  static constexpr size_t kPieceMax = size_t{1} << 17;

  explicit TextReader(std::unique_ptr<File> file) : file_(std::move(file)) {}

  // Reads the next line, or the next piece of a long one, into `line` (without its line end);
  // false at the end of the text. `line` views the reader's buffer and stays valid until the
  // next read. At least kViewSlack bytes after its end can be read too (what they hold means
  // nothing), so a caller can copy whole blocks.
  bool ReadLineView(std::string_view& line) {
    // Most lines end in the buffer, a block or two on: they are taken here, in the caller's
    // loop, and only a line that reaches the end of the buffer goes the long way.
    size_t pos = pos_;
    if (after_cr_) {
      if (pos >= end_) return ReadLineViewAtEdge(line);
      // An LF right after the CR belongs to the line end. It is looked at only now, so that a
      // line just viewed stays where it is in the buffer.
      pos += buffer_[pos] == '\n';
      after_cr_ = false;
      pos_ = pos;
    }
    if (pos >= end_) return ReadLineViewAtEdge(line);
    size_t block = pos & ~size_t{63};
    if (block != end_block_) {
      end_block_ = block;
      end_bits_ = LineEndBits(buffer_ + block);
    }
    uint64_t bits = end_bits_ & (~uint64_t{0} << (pos & 63));
    while (bits == 0) {
      block += 64;
      if (block >= end_) return ReadLineViewAtEdge(line);
      end_block_ = block;
      end_bits_ = bits = LineEndBits(buffer_ + block);
    }
    const size_t at = block + static_cast<size_t>(std::countr_zero(bits));
    if (at >= end_) return ReadLineViewAtEdge(line);
    line = std::string_view(buffer_ + pos, at - pos);
    pos_ = at + 1;
    after_cr_ = buffer_[at] == '\r';
    goes_on_ = false;
    return true;
  }
  // Calls on_line(view) for each line, or piece of a long one, from here to the end of the
  // text: what a loop of ReadLineView would give, LineGoesOn() included. For the callers that
  // go through a whole text at speed: the line ends of each 64-byte block are taken one after
  // the other from its bits, so finding one line's end does not wait for the one before, and
  // the reader's place stays in local variables across the caller's writes.
  template <typename OnLine>
  void ForEachLineView(OnLine&& on_line) {
    std::string_view line;
    for (;;) {
      WalkBufferedLines(on_line);
      if (!ReadLineViewAtEdge(line)) return;
      on_line(line);
    }
  }
  static constexpr size_t kViewSlack = 96;
  // The size of the reader's buffer.
  static constexpr size_t kBufferBytes = kPieceMax + kViewSlack;
  // Reads into `memory` (kBufferBytes, living as long as the reader) instead of a buffer of its
  // own; before the first read.
  void LendBuffer(char* memory) { buffer_ = memory; }
  // Reads the text where `mapped` holds it (the whole file, living as long as the reader)
  // instead of through a buffer; before the first read. Lines then come whole, however long.
  void ReadFrom(const MappedFile& mapped);
  // True when the piece just read is not the whole rest of its line: the next ReadLineView
  // gives the line's next piece (empty when the text ends right after it).
  bool LineGoesOn() const { return goes_on_; }
  // Before the first read: a code 26 does not end the text but is left out, as if it were not in
  // the file, and the text goes on to the file's end (EndMarksPassed counts them).
  void PassEndMarks() { pass_end_marks_ = true; }
  int64_t EndMarksPassed() const { return end_marks_passed_; }
  // Where in the file the code 26 stands that ended the text, once the reading has come to it;
  // -1 while it has not (or the text ends at the file's end).
  int64_t EndMarkOffset() const { return end_mark_at_; }
  // What the file is read for, in the report of a file cut short while it is read: "the file
  // changed or could not be read while it was <purpose>". "read" unless told.
  void SetPurpose(const char* purpose) { purpose_ = purpose; }
  // Reads a whole line, however long, into `line`: for texts known to be small.
  bool ReadLine(std::string& line);
  // Passes over the rest of the line whose piece was just read.
  void SkipRestOfLine();
  bool AtEnd();
  // Starts again from the first line.
  void Rewind();
  void Close() { file_->Close(); }
  File& file() { return *file_; }

 private:
  bool Fill();  // false at the physical end of the file
  // The file's end is reached: one shorter now than when it was opened was cut short while it
  // was read, and what was read of it is not the whole text.
  void CheckNotCutShort();
  // ReadLineView for a line that reaches the end of what is buffered (or the text's end).
  bool ReadLineViewAtEdge(std::string_view& line);
  // ForEachLineView's lines that end inside the buffer; returns at the first that does not,
  // with the members set for ReadLineViewAtEdge.
  template <typename OnLine>
  void WalkBufferedLines(OnLine& on_line) {
    const char* const buffer = buffer_;
    const size_t end = end_;
    size_t pos = pos_;
    end_block_ = kNoBlock;  // the walk keeps its own block
    if (after_cr_) {
      if (pos >= end) return;
      pos += buffer[pos] == '\n';
      after_cr_ = false;
      pos_ = pos;
    }
    size_t block = pos & ~size_t{63};
    uint64_t bits = pos < end ? LineEndBits(buffer + block) & (~uint64_t{0} << (pos & 63)) : 0;
    for (;;) {
      while (bits == 0) {
        block += 64;
        if (block >= end) return;
        bits = LineEndBits(buffer + block);
        // An LF that ended the block before's last line stands at the block's first place.
        if (pos > block) bits &= ~uint64_t{1};
      }
      const size_t at = block + static_cast<size_t>(std::countr_zero(bits));
      if (at >= end) return;
      bits &= bits - 1;
      const size_t start = pos;
      pos = at + 1;
      bool after_cr = false;
      if (buffer[at] == '\r') {
        if (pos < end) {
          if (buffer[pos] == '\n') {
            ++pos;
            // Its bit is the next one of this block, unless it opens the next block.
            if ((at & 63) != 63) bits &= bits - 1;
          }
        } else {
          after_cr = true;  // the LF, if any, is not read yet
        }
      }
      // The members as ReadLineView leaves them, for a caller that looks, or that ends the
      // walk by an exception.
      pos_ = pos;
      after_cr_ = after_cr;
      goes_on_ = false;
      on_line(std::string_view(buffer + start, at - start));
      if (after_cr) return;
    }
  }
  // The CRs and LFs among the 64 bytes at p, one bit each (bit i for p[i]). Lines are short and
  // of every length, so a search that stops at each line's end mispredicts its way through the
  // text; with the bits of a whole block at hand, finding each end is a count of zero bits.
  static uint64_t LineEndBits(const char* p) {
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf));
      bits |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(ends))) << (16 * i);
    }
    return bits;
#else
    uint64_t bits = 0;
    for (int i = 0; i < 64; ++i) bits |= static_cast<uint64_t>(p[i] == '\r' || p[i] == '\n') << i;
    return bits;
#endif
  }
  // The offset of the first CR or LF in [from, end_), or end_.
  size_t NextEnd(size_t from);
  static constexpr size_t kNoBlock = ~size_t{0};

  std::unique_ptr<File> file_;
  // Read-ahead: the unread text is buffer_[pos_, end_). Not zero-filled on allocation.
  char* buffer_ = nullptr;
  // The most the buffer takes: a whole piece, twice the file's own buffer, so that behind a
  // short rest of a line there is room for a read that goes from the file straight into it.
  size_t capacity_ = kPieceMax;
  bool mapped_ = false;                 // the buffer is the whole text (ReadFrom)
  std::unique_ptr<char[]> own_buffer_;  // the buffer, unless one was lent
  size_t pos_ = 0;
  size_t end_ = 0;
  bool ended_ = false;  // code 26 seen, or the end of the file
  bool pass_end_marks_ = false;
  int64_t end_marks_passed_ = 0;
  int64_t end_mark_at_ = -1;
  const char* purpose_ = "read";
  bool after_cr_ = false;  // the last line ended at a CR: an LF next still belongs to it
  bool goes_on_ = false;   // the last piece read did not reach its line's end
  // Where the CRs and LFs are in one 64-byte block of the buffer (from offset end_block_), or
  // kNoBlock.
  size_t end_block_ = kNoBlock;
  uint64_t end_bits_ = 0;
};

// The number, from 1, of the line the byte at `offset` of `file` stands on, lines ended as the
// reader ends them. Reads the file from its start.
int64_t LineNumberAt(File& file, uint64_t offset);

// Copies the first code 26 of the file `name` and every byte after it to `out` at its position,
// byte for byte: nothing when the file is missing or holds no code 26. A compile stops at that
// mark, so a text written anew from the compiled files keeps in this way what followed it.
void CopyTextAfterEndMark(FileSystem& files, const std::string& name, File& out);

// A UTF-8 byte order mark (EF BB BF) at the start of a text: the reader leaves it out of the
// first line, and a text written anew keeps it.
inline constexpr size_t kByteOrderMarkSize = 3;
bool StartsWithByteOrderMark(std::string_view text);
// True when the file `name` begins with one; false when it is missing.
bool FileStartsWithByteOrderMark(FileSystem& files, const std::string& name);

class TextWriter {
 public:
  explicit TextWriter(File& file, LineEnds ends = LineEnds::kCrLf) : file_(file), ends_(ends) {}
  void WriteLine(std::string_view line) {
    file_.Write(line);
    EndLine();
  }
  // A line written in pieces: Write each, then EndLine.
  void Write(std::string_view piece) { file_.Write(piece); }
  void EndLine() {
    if (ends_ == LineEnds::kLf) {
      file_.Write("\n", 1);
    } else {
      file_.Write("\r\n", 2);
    }
  }

 private:
  File& file_;
  LineEnds ends_;
};

}  // namespace quipster
