#include "platform/unfinished_copies.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace quipster {
namespace {

constexpr int kEntries = 32;

// The flags side by side, apart from the paths: finding a free entry then reads one page of
// memory, not one for each entry passed over (every page a run first touches costs a fault).
volatile sig_atomic_t g_in_use[kEntries];
char g_paths[kEntries][PATH_MAX];

constexpr int kCommitFiles = 12;
struct PendingCommit {
  char copies[kCommitFiles][PATH_MAX];
  char targets[kCommitFiles][PATH_MAX];
  char record[PATH_MAX];
  int count;
  volatile sig_atomic_t active;
};
PendingCommit g_commit;

bool Put(char (&to)[PATH_MAX], const HostPath& host_path) {
  const std::string& path = host_path.str();
  if (path.size() >= PATH_MAX) return false;
  std::memcpy(to, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

int NoteUnfinishedCopy(const HostPath& copy) {
  const std::string& host_path = copy.str();
  if (host_path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kEntries; ++i) {
    if (g_in_use[i]) continue;
    std::memcpy(g_paths[i], host_path.c_str(), host_path.size() + 1);
    // The path is whole before a handler may read it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_in_use[i] = 1;
    return i;
  }
  return -1;
}

void ForgetUnfinishedCopy(int entry) {
  if (entry >= 0 && entry < kEntries) g_in_use[entry] = 0;
}

bool NotePendingCommit(const std::vector<std::pair<HostPath, HostPath>>& renames,
                       const HostPath& record) {
  g_commit.active = 0;
  if (renames.size() > kCommitFiles || !Put(g_commit.record, record)) return false;
  for (size_t i = 0; i < renames.size(); ++i) {
    if (!Put(g_commit.copies[i], renames[i].first) || !Put(g_commit.targets[i], renames[i].second))
      return false;
  }
  g_commit.count = static_cast<int>(renames.size());
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_commit.active = 1;
  return true;
}

void ForgetPendingCommit() { g_commit.active = 0; }

TerminationSignalsHeld::TerminationSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal_number);
  sigprocmask(SIG_BLOCK, &held, &before_);
}

TerminationSignalsHeld::~TerminationSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

void RemoveUnfinishedCopies() {
  if (g_commit.active) {
    g_commit.active = 0;
    // A copy already in place is gone from its name: that rename fails and changes nothing.
    // Any other failure leaves the record for the next run.
    bool done = true;
    for (int i = 0; i < g_commit.count; ++i) {
      const int result = g_commit.copies[i][0] == '\0'
                             ? ::unlink(g_commit.targets[i])
                             : ::rename(g_commit.copies[i], g_commit.targets[i]);
      if (result != 0 && errno != ENOENT) done = false;
    }
    if (done) ::unlink(g_commit.record);
  }
  for (int i = 0; i < kEntries; ++i) {
    if (g_in_use[i]) {
      g_in_use[i] = 0;
      ::unlink(g_paths[i]);
    }
  }
}

}  // namespace quipster
