// A file's bytes mapped into the process read-only, for one pass over a text without copying it
// into a buffer first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quipster {

// Reading a text of a megabyte through read() copies every byte out of the page cache into a
// buffer the process must first fault in; mapping it reads the cached pages where they are.
//
// A mapped file that another program cuts short while it is read would kill the process with
// SIGBUS at the first byte past the new end (as would a disk that fails to read a page in).
// While a MappedFile lives, such a fault inside it is caught instead: the pages from there on
// read as zeros, and Lost() says so, for the reader to refuse what it read. Faults anywhere else
// go to the handler that was there before. One MappedFile at a time: a second Map answers
// nullptr, and the caller reads the file the usual way.
class MappedFile {
 public:
  // Maps the `size` bytes of the regular file open as `fd`, with at least `slack` readable
  // bytes behind them (zeros). nullptr where the file cannot be mapped (the file system, the
  // address space limit) or another MappedFile is alive.
  static std::unique_ptr<MappedFile> Map(int fd, uint64_t size, size_t slack);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const char* data() const { return data_; }
  size_t size() const { return size_; }
  // True once part of the mapping could not be read since it was made: those bytes read as
  // zeros, so what was read is not the file's text.
  bool Lost() const;

 private:
  MappedFile(char* data, size_t size, size_t mapped) : data_(data), size_(size), mapped_(mapped) {}

  char* data_;
  size_t size_;
  size_t mapped_;  // the whole mapping, slack included
};

}  // namespace quipster
