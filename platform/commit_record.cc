// The commit record: written before a commit's first rename, completed by the next run after a
// kill.
#include "platform/commit_record.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/abandoned_copies.h"
#include "platform/directory_listings.h"
#include "platform/files.h"
#include "platform/host_files.h"
#include "platform/unfinished_copies.h"

namespace quipster {
namespace {

constexpr std::string_view kMagic = "QUIPCMT1";
constexpr std::string_view kRecordEnd = ".commit";
// A record is a few host paths; anything far larger is not one.
constexpr off_t kMaxRecordBytes = 1 << 20;

using Renames = std::vector<std::pair<HostPath, HostPath>>;

void Put32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

uint32_t Hash(std::string_view bytes) {
  uint32_t hash = 2166136261u;
  for (char c : bytes) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

std::string Encode(const Renames& renames) {
  std::string out(kMagic);
  Put32(out, static_cast<uint32_t>(renames.size()));
  for (const auto& [copy, target] : renames) {
    for (const HostPath* path : {&copy, &target}) {
      Put32(out, static_cast<uint32_t>(path->str().size()));
      out += path->str();
    }
  }
  Put32(out, Hash(out));
  return out;
}

// False for anything but a whole record.
bool Decode(std::string_view in, Renames& renames) {
  size_t at = 0;
  auto get32 = [&](uint32_t& value) {
    if (in.size() - at < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i)
      value |= static_cast<uint32_t>(static_cast<uint8_t>(in[at + i])) << (8 * i);
    at += 4;
    return true;
  };
  if (in.size() < kMagic.size() + 8 || in.substr(0, kMagic.size()) != kMagic) return false;
  uint32_t hash = 0;
  at = in.size() - 4;
  if (!get32(hash) || hash != Hash(in.substr(0, in.size() - 4))) return false;
  in = in.substr(0, in.size() - 4);
  at = kMagic.size();
  uint32_t count = 0;
  if (!get32(count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    HostPath paths[2];
    for (HostPath& path : paths) {
      uint32_t length = 0;
      if (!get32(length) || in.size() - at < length || (length == 0 && &path != paths)) {
        return false;
      }
      path = HostPath(std::string(in.substr(at, length)));
      at += length;
    }
    renames.emplace_back(std::move(paths[0]), std::move(paths[1]));
  }
  return at == in.size();
}

std::string FileNameOf(const HostPath& host_path) {
  const std::string& path = host_path.str();
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SyncDirectory(const HostPath& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// The record names files by absolute paths, so that a run in another directory completes it;
// a path within this process's working directory is used relative to it, at any depth.
HostPath LocalPath(HostPath host_path, const HostPath& working_directory) {
  const std::string& path = host_path.str();
  const std::string& working = working_directory.str();
  const size_t n = working.size();
  if (n > 1 && path.size() > n && path.compare(0, n, working) == 0 && path[n] == '/') {
    return HostPath(path.substr(n + 1));
  }
  return host_path;
}

void MakeLocal(Renames& renames) {
  if (renames.empty()) return;
  const HostPath working_directory = FileSystem::HostWorkingDirectory();
  for (auto& [copy, target] : renames) {
    if (!copy.empty()) copy = LocalPath(std::move(copy), working_directory);
    target = LocalPath(std::move(target), working_directory);
  }
}

bool ReadAll(int fd, std::string& out) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxRecordBytes) return false;
  out.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::vector<std::string> RecordNames(const HostPath& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (IsCommitRecordName(e->d_name)) names.emplace_back(e->d_name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A record in place, locked through `fd` until this goes.
struct RecordLock {
  HostPath path;
  int fd = -1;
  RecordLock() = default;
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;
  ~RecordLock() {
    if (fd >= 0) ::close(fd);
  }
};

[[noreturn]] void FailRecord(const HostPath& path, int error) {
  throw IoError(FileSystem::ErrorCode(error), "write", path.str(),
                std::string("the commit record cannot be written: ") + std::strerror(error));
}

// Writes the record whole beside its name and renames it into place (a kill leaves none or
// all of it), locked before it has a name of its own and until the commit is over. Its own
// file operations are not counted by the fault plans: those walk the steps of the commit.
void WriteRecord(RecordLock& record, const HostPath& stem, const std::string& bytes, bool durable) {
  HostPath temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[16];
    // From getrandom, as the copies' names are (std::random_device is slow to set up); O_EXCL
    // retries a name that is taken.
    uint32_t number =
        static_cast<uint32_t>(attempt) * 0x9E3779B9u ^ static_cast<uint32_t>(getpid());
    if (getrandom(&number, sizeof number, GRND_NONBLOCK) != sizeof number) number ^= time(nullptr);
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(number));
    record.path = HostPath(stem.str() + suffix + std::string(kRecordEnd));
    temp = HostPath(DirectoryOfHostPath(record.path).str() + "." + FileNameOf(record.path) +
                    suffix + "~");
    fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) FailRecord(record.path, errno);
  record.fd = fd;
  flock(fd, LOCK_EX | LOCK_NB);
  fchmod(fd, 0600);
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::unlink(temp.c_str());
      FailRecord(record.path, error);
    }
    done += static_cast<size_t>(n);
  }
  if ((durable && ::fsync(fd) != 0) || ::rename(temp.c_str(), record.path.c_str()) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    FailRecord(record.path, error);
  }
  if (durable) SyncDirectory(DirectoryOfHostPath(record.path));
}

}  // namespace

HostPath DirectoryOfHostPath(const HostPath& host_path) {
  const std::string& path = host_path.str();
  size_t slash = path.rfind('/');
  return HostPath(slash == std::string::npos ? "./" : path.substr(0, slash + 1));
}

bool IsCommitRecordName(std::string_view name) {
  return name.size() > kRecordEnd.size() + 1 && name[0] == '.' && name.ends_with(kRecordEnd);
}

void CommitTogether(FileSystem& files, const std::vector<CommitStep>& steps,
                    Durability durability) {
  Renames renames;
  std::vector<FileReplacement*> placed;
  for (const CommitStep& step : steps) {
    if (step.kind == CommitStep::kDelete)
      renames.emplace_back(HostPath(), files.HostPathOf(step.path));
    if (step.kind != CommitStep::kPutInPlace) continue;
    step.file->Finish(durability);
    renames.emplace_back(step.file->CopyHostPath(), step.file->TargetHostPath());
    placed.push_back(step.file);
  }
  if (renames.empty()) return;

  // The record beside the first file, as the program names it (a link's directory, not the
  // directory it leads to): the directory the next run locks and looks in.
  const HostPath first =
      files.HostPathOf(placed.empty() ? steps.front().path : placed.front()->TargetName());
  RecordLock record;
  {
    // Until the commit is noted for the termination handler, a signal would leave the record's
    // own copy behind (or, once the copies are handed over, the copies): held until then, the
    // signal removes the copies before the record exists or completes the commit after.
    TerminationSignalsHeld held;
    Renames absolute = renames;
    for (auto& [copy, target] : absolute) {
      if (!copy.empty()) copy = files.AbsoluteHostPath(copy);
      target = files.AbsoluteHostPath(target);
    }
    WriteRecord(record, HostPath(DirectoryOfHostPath(first).str() + "." + FileNameOf(first)),
                Encode(absolute), durability != Durability::kNone);
    for (FileReplacement* file : placed) file->HandOver();
    NotePendingCommit(renames, record.path);
  }
  const HostPath& record_host = record.path;

  auto drop_record = [&] {
    ForgetPendingCommit();
    ::unlink(record_host.c_str());
  };
  // Whether a step has changed a file yet: until then a failure leaves every file as it was.
  bool changed = false;
  try {
    for (const CommitStep& step : steps) {
      if (step.kind == CommitStep::kPutInPlace) {
        step.file->PutInPlace();
      } else if (step.kind == CommitStep::kDelete) {
        int error = 0;
        if (!files.Delete(step.path, &error) && error != kIoFileNotFound) {
          throw IoError(error, "delete", step.path, std::string(step.cause));
        }
      } else {
        int error = 0;
        if (!step.file->RemoveOld(&error)) {
          throw IoError(error, "delete", step.file->TargetName(), std::string(step.cause));
        }
      }
      changed = true;
    }
  } catch (const IoError&) {
    if (changed) {
      // Some files are new and others old, and undoing the steps done would need the old
      // versions, which the renames have replaced. Every new version is complete, so the commit
      // can still go forward: the record and the copies it names stay, unlocked once this run
      // has gone, for the next run that takes the directory's lock to complete as after a kill
      // (or, should the cause last, to report again). A signal on the way out leaves it too.
      ForgetPendingCommit();
      throw;
    }
    // Nothing changed yet: the copies go as after any failed replacement, and nothing is left
    // for a later run to complete.
    drop_record();
    for (FileReplacement* file : placed) {
      if (::unlink(file->CopyHostPath().c_str()) != 0) {
        // Gone already.
      }
    }
    throw;
  }
  if (durability == Durability::kFull) {
    for (const auto& [copy, target] : renames) SyncDirectory(DirectoryOfHostPath(target));
  }
  drop_record();
}

void CompleteInterruptedCommits(const HostPath& dir) {
  // One listing serves the records and the old copies while no record was found: nothing here
  // has changed the directory since.
  const std::vector<std::string> listed = ListDirectory(dir);
  std::vector<std::string> records;
  for (const std::string& name : listed) {
    if (IsCommitRecordName(name)) records.push_back(name);
  }
  std::sort(records.begin(), records.end());
  // Completing a record renames and removes entries, on every way out.
  struct Changed {
    bool any;
    ~Changed() {
      if (any) NoteDirectoryChange();
    }
  } changed{!records.empty()};
  for (const std::string& name : records) {
    const HostPath path = JoinHost(dir, name);
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st, now;
    std::string bytes;
    Renames renames;
    // A live commit holds its record locked; another user's record is theirs to complete.
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::stat(path.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) {
      ::close(fd);
      continue;
    }
    if (ReadAll(fd, bytes) && Decode(bytes, renames)) {
      MakeLocal(renames);
      for (const auto& [copy, target] : renames) {
        if (copy.empty()) {
          if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
            int error = errno;
            ::close(fd);
            throw IoError(FileSystem::ErrorCode(error), "complete the interrupted commit of",
                          DosSpelling(target).str(), std::strerror(error));
          }
          continue;
        }
        struct stat copy_stat;
        if (::lstat(copy.c_str(), &copy_stat) != 0) continue;  // in place already
        if (::rename(copy.c_str(), target.c_str()) != 0) {
          int error = errno;
          ::close(fd);
          throw IoError(FileSystem::ErrorCode(error), "complete the interrupted commit of",
                        DosSpelling(target).str(), std::strerror(error));
        }
      }
      for (const auto& [copy, target] : renames) SyncDirectory(DirectoryOfHostPath(target));
    }
    // A record that is not whole was never put in place by a commit: nothing was renamed after it.
    ::unlink(path.c_str());
    ::close(fd);
  }
  if (!records.empty()) NoteDirectoryChange();
  RemoveAbandonedDatabaseCopies(dir, records.empty() ? &listed : nullptr);
}

std::vector<HostPath> CopiesNamedByCommitRecords(const HostPath& dir) {
  std::vector<HostPath> copies;
  for (const std::string& name : RecordNames(dir)) {
    int fd = ::open(JoinHost(dir, name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    std::string bytes;
    Renames renames;
    if (ReadAll(fd, bytes) && Decode(bytes, renames)) {
      MakeLocal(renames);
      for (auto& [copy, target] : renames) {
        if (!copy.empty()) copies.push_back(std::move(copy));
      }
    }
    ::close(fd);
  }
  return copies;
}

}  // namespace quipster
