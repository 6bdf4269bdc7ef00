// A buffered random-access file on a host descriptor. Failures of an operation on an open file
// throw IoError.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/io_error.h"
#include "platform/mapped_file.h"

namespace quipster {

// Identifies the file behind a path or a handle (device and inode).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

class FileSystem;

// A buffered file opened on a host descriptor. Reads and writes may be mixed; the position is
// a byte offset.
class File {
 public:
  ~File();  // closes, ignoring errors; call Close() to see them
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads up to n bytes; returns how many were read (fewer only at the end of the file).
  size_t Read(void* data, size_t n);
  // Reads exactly n bytes; a short read is the "read past the end" error.
  void ReadExact(void* data, size_t n);
  void Write(const void* data, size_t n);
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  // Writes at the position straight to the file, however few the bytes: for a writer that
  // fills blocks of its own, whose last short block would otherwise bring in the buffer's
  // memory for one copy.
  void WriteUnbuffered(const void* data, size_t n);
  void Seek(uint64_t offset);
  uint64_t Position() const { return position_; }
  uint64_t Size();
  // The file's size when it was opened: a reader that reaches its end before that knows the file
  // was cut short meanwhile.
  uint64_t SizeAtOpen() const { return size_at_open_; }
  // Cuts the file at the current position.
  void Truncate();
  // Asks the file system to set aside `bytes` from the current position without changing the
  // file's size, so that writing a large new file need not find room page by page; cut what is
  // left over with Truncate. Only a hint: where the file system cannot, nothing happens.
  void Reserve(uint64_t bytes);
  // Writes out the buffer; Sync also makes the data durable.
  void Flush();
  void Sync();
  void Close();
  // The whole file mapped for reading (platform/mapped_file.h), with `slack` readable bytes
  // behind it; nullptr where it is empty, larger than `most` bytes, not a regular file or cannot
  // be mapped, for the caller to read it instead (and under a plan of read faults).
  std::unique_ptr<MappedFile> MapForReading(uint64_t most, size_t slack);
  // Holds an exclusive lock on the whole file (waiting for it) until the file is closed.
  void LockExclusive();
  FileIdentity Identity();

  // The name the program used, for error reports.
  const std::string& Name() const { return name_; }

 private:
  friend class FileSystem;
  friend class FileReplacement;
  File(FileSystem* fs, int fd, std::string name);
  void FlushWrites();
  void WriteThrough(const char* data, size_t n, uint64_t offset);
  [[noreturn]] void Fail(int code, const char* operation, int error);
  // A read fault planned: cuts the file as the plan says and returns true, or returns false
  // when the plan is for the read to fail.
  bool CutForFault();

  FileSystem* fs_;
  int fd_;
  std::string name_;
  uint64_t size_at_open_ = 0;
  uint64_t position_ = 0;
  // One buffer, holding either read-ahead (valid_ bytes from buffer_start_) or pending writes
  // (dirty_ bytes from buffer_start_). Allocated at first use and never zero-filled: a small
  // run opens several files and would otherwise spend its time clearing buffers.
  char* Buffer();
  std::unique_ptr<char[]> buffer_;
  uint64_t buffer_start_ = 0;
  size_t valid_ = 0;
  size_t dirty_ = 0;
};

}  // namespace quipster
