/*
 * Keeps a fixed table of paths that a signal handler can walk and unlink. A slot is claimed by
 * storing its path and then raising its flag, and freed by lowering the flag alone.
 */
#include "console/unfinished_copies.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>

namespace quipster {
namespace {

constexpr int kEntries = 32;

struct Entry {
  char path[PATH_MAX];
  volatile sig_atomic_t in_use;
};
Entry g_copies[kEntries];

}  // namespace

int NoteUnfinishedCopy(const std::string& host_path) {
  if (host_path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kEntries; ++i) {
    if (g_copies[i].in_use) continue;
    std::memcpy(g_copies[i].path, host_path.c_str(), host_path.size() + 1);
    // The path is whole before a handler may read it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_copies[i].in_use = 1;
    return i;
  }
  return -1;
}

void ForgetUnfinishedCopy(int entry) {
  // Accepts the -1 of a copy that could not be noted, so a caller may pass back whatever it got.
  if (entry >= 0 && entry < kEntries) g_copies[entry].in_use = 0;
}

void RemoveUnfinishedCopies() {
  for (Entry& entry : g_copies) {
    if (entry.in_use) {
      entry.in_use = 0;
      ::unlink(entry.path);
    }
  }
}

}  // namespace quipster
