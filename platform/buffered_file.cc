// The buffered file: one buffer serves read-ahead and pending writes.
#include "platform/buffered_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace quipster {
namespace {

// 65536 bytes: both the amount read ahead at once and the size from which a read or write may
// bypass the buffer.
constexpr size_t kBufferSize = 1 << 16;

}  // namespace

File::File(FileSystem* fs, int fd, std::string name) : fs_(fs), fd_(fd), name_(std::move(name)) {}

File::~File() {
  if (fd_ >= 0) {
    try {
      FlushWrites();
    } catch (const IoError&) {
      // A destructor cannot report; callers that care call Close().
    }
    ::close(fd_);
  }
}

void File::Fail(int code, const char* operation, int error) {
  throw IoError(code, operation, name_, std::strerror(error));
}

char* File::Buffer() {
  if (!buffer_) buffer_.reset(new char[kBufferSize]);
  return buffer_.get();
}

// Empties the buffer so that it can change roles: valid_ and dirty_ both count from buffer_start_,
// so at most one of them may be above zero.
void File::FlushWrites() {
  if (dirty_ == 0) return;
  // The count is cleared before the write, so a failure is reported once and the destructor or a
  // later Close does not try the same bytes again.
  size_t dirty = dirty_;
  // Nothing stays pending, whether the write succeeds or fails.
  dirty_ = 0;
  valid_ = 0;
  WriteThrough(Buffer(), dirty, buffer_start_);
}

// Loops because pwrite may take fewer bytes than asked. It leaves position_ alone; the callers
// move that themselves.
void File::WriteThrough(const char* data, size_t n, uint64_t offset) {
  size_t done = 0;
  while (done < n) {
    if (fs_->InjectFault(FaultKind::kWrite)) Fail(kIoWriteFailed, "write", fs_->FaultError());
    ssize_t written = ::pwrite(fd_, data + done, n - done, static_cast<off_t>(offset + done));
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(kIoWriteFailed, "write", errno);
    }
    done += static_cast<size_t>(written);
  }
}

// Pending writes go out first, since the same buffer takes the read-ahead. Reading 100 bytes at 0
// of a large file fetches 65536, copies 100 on the next pass of the loop, and the following small
// reads come from memory.
size_t File::Read(void* data, size_t n) {
  FlushWrites();
  char* out = static_cast<char*>(data);
  size_t total = 0;
  while (total < n) {
    // Serve from the read-ahead when the position lies inside it.
    if (position_ >= buffer_start_ && position_ < buffer_start_ + valid_) {
      size_t offset = static_cast<size_t>(position_ - buffer_start_);
      size_t take = std::min(n - total, valid_ - offset);
      std::memcpy(out + total, Buffer() + offset, take);
      total += take;
      position_ += take;
      continue;
    }
    // After a planned cut the loop goes on to a real read, which then meets the shortened file.
    if (fs_->InjectFault(FaultKind::kRead) && !CutForFault()) {
      Fail(kIoReadPastEnd, "read", fs_->FaultError());
    }
    if (n - total >= kBufferSize) {
      // Large reads go straight to the caller.
      ssize_t got = ::pread(fd_, out + total, n - total, static_cast<off_t>(position_));
      if (got < 0) {
        if (errno == EINTR) continue;
        Fail(kIoReadPastEnd, "read", errno);
      }
      if (got == 0) break;
      total += static_cast<size_t>(got);
      position_ += static_cast<uint64_t>(got);
      continue;
    }
    ssize_t got = ::pread(fd_, Buffer(), kBufferSize, static_cast<off_t>(position_));
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(kIoReadPastEnd, "read", errno);
    }
    buffer_start_ = position_;
    valid_ = static_cast<size_t>(got);
    if (got == 0) break;
  }
  return total;
}

bool File::CutForFault() {
  if (fs_->FaultCut() < 0) return false;
  // Through the path: the descriptor may be open for reading only.
  if (::truncate(fs_->HostPathOf(name_).c_str(), static_cast<off_t>(fs_->FaultCut())) != 0) {
    Fail(kIoWriteFailed, "cut", errno);
  }
  return true;
}

void File::ReadExact(void* data, size_t n) {
  if (Read(data, n) != n) {
    throw IoError(kIoReadPastEnd, "read", name_, "read past the end of the file");
  }
}

void File::Write(const void* data, size_t n) {
  const char* in = static_cast<const char*>(data);
  // Only a write that continues the pending run may join it: with buffer_start_ 1000 and dirty_
  // 24, one at 1024 is appended, and one anywhere else flushes first.
  if (dirty_ > 0 && position_ != buffer_start_ + dirty_) FlushWrites();
  if (dirty_ == 0) {
    valid_ = 0;
    buffer_start_ = position_;
  }
  if (dirty_ == 0 && n >= kBufferSize) {
    // Large writes go straight to the file, as large reads come straight from it.
    WriteThrough(in, n, position_);
    position_ += n;
    return;
  }
  while (n > 0) {
    // Never zero, because a full buffer is flushed at once. With 65000 bytes pending and 1000 to
    // write, 536 fill the buffer and the other 464 start the next one.
    size_t take = std::min(n, kBufferSize - dirty_);
    std::memcpy(Buffer() + dirty_, in, take);
    dirty_ += take;
    in += take;
    n -= take;
    position_ += take;
    if (dirty_ == kBufferSize) {
      FlushWrites();
      // FlushWrites leaves the old start in place; without this the rest of the data would be
      // written over the block just flushed.
      buffer_start_ = position_;
    }
  }
}

void File::WriteUnbuffered(const void* data, size_t n) {
  FlushWrites();
  // FlushWrites returns early when nothing is pending, so read-ahead that this write may make
  // stale is dropped here.
  valid_ = 0;
  WriteThrough(static_cast<const char*>(data), n, position_);
  position_ += n;
}

void File::Seek(uint64_t offset) {
  // Read-ahead survives a seek, as Read checks the position against it.
  if (dirty_ > 0 && offset != buffer_start_ + dirty_) FlushWrites();
  position_ = offset;
}

uint64_t File::Size() {
  // Pending bytes may reach past the file's present end, and fstat would miss them.
  FlushWrites();
  struct stat st;
  if (fstat(fd_, &st) != 0) Fail(kIoReadPastEnd, "size", errno);
  return static_cast<uint64_t>(st.st_size);
}

std::unique_ptr<MappedFile> File::MapForReading(uint64_t most, size_t slack) {
  FlushWrites();
  // A plan of read faults fails or kills read calls one by one; a mapping makes none.
  if (fs_->PlansFaults(FaultKind::kRead)) return nullptr;
  struct stat st;
  if (fstat(fd_, &st) != 0) Fail(kIoReadPastEnd, "stat", errno);
  if (!S_ISREG(st.st_mode) || st.st_size <= 0 || static_cast<uint64_t>(st.st_size) > most) {
    return nullptr;
  }
  return MappedFile::Map(fd_, static_cast<uint64_t>(st.st_size), slack);
}

void File::Truncate() {
  FlushWrites();
  if (fs_->InjectFault(FaultKind::kTruncate)) Fail(kIoWriteFailed, "truncate", fs_->FaultError());
  if (::ftruncate(fd_, static_cast<off_t>(position_)) != 0) Fail(kIoWriteFailed, "truncate", errno);
  // The read-ahead may hold bytes from beyond the cut.
  valid_ = 0;
}

void File::Reserve(uint64_t bytes) {
  if (bytes == 0) return;
  // Errors are ignored: a file system without the call, or without room for all of it, still
  // takes the writes as they come.
  static_cast<void>(::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(position_),
                                static_cast<off_t>(bytes)));
}

void File::Flush() { FlushWrites(); }

void File::Sync() {
  FlushWrites();
  // fsync gives EINVAL for a descriptor that cannot be synced, such as a pipe; that counts as
  // success.
  if (::fsync(fd_) != 0 && errno != EINVAL) Fail(kIoWriteFailed, "sync", errno);
}

void File::Close() {
  // A second Close does nothing.
  if (fd_ < 0) return;
  int fd = fd_;
  try {
    FlushWrites();
  } catch (...) {
    // Cleared before the exception leaves, or the destructor would close the same number again,
    // perhaps by then another file's.
    fd_ = -1;
    ::close(fd);
    throw;
  }
  fd_ = -1;
  if (fs_->InjectFault(FaultKind::kClose)) {
    ::close(fd);
    Fail(kIoWriteFailed, "close", fs_->FaultError());
  }
  // Linux has released the descriptor even when close reports EINTR, so it is not retried.
  if (::close(fd) != 0 && errno != EINTR) Fail(kIoWriteFailed, "close", errno);
}

FileIdentity File::Identity() {
  struct stat st;
  if (fstat(fd_, &st) != 0) Fail(kIoReadPastEnd, "stat", errno);
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace quipster
