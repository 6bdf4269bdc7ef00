#include "platform/mapped_file.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace quipster {
namespace {

// The one guarded mapping, for the handler.
std::atomic<char*> guarded_start{nullptr};
std::atomic<char*> guarded_end{nullptr};
volatile sig_atomic_t guarded_lost = 0;
uintptr_t guarded_page = 4096;  // the page size, taken before the handler may need it
struct sigaction previous_bus_action;

void OnBusError(int, siginfo_t* info, void*) {
  char* at = static_cast<char*>(info->si_addr);
  char* start = guarded_start.load(std::memory_order_relaxed);
  char* end = guarded_end.load(std::memory_order_relaxed);
  if (start != nullptr && at >= start && at < end) {
    // Zero pages over the rest of the mapping: the faulting read and every later one go on, and
    // the reader learns from Lost() that the text is not what it read. (Only system calls here:
    // mmap and sigaction are plain ones, safe in a handler.)
    char* from = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(at) & ~(guarded_page - 1));
    void* zeros = ::mmap(from, static_cast<size_t>(end - from), PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros != MAP_FAILED) {
      guarded_lost = 1;
      return;
    }
  }
  // Not ours (or no zeros to be had): the fault comes again on return, under the handler that
  // was there before.
  ::sigaction(SIGBUS, &previous_bus_action, nullptr);
}

}  // namespace

std::unique_ptr<MappedFile> MappedFile::Map(int fd, uint64_t size, size_t slack) {
  if (guarded_start.load() != nullptr || size == 0) return nullptr;
  const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  const uint64_t file_pages = (size + page - 1) & ~(page - 1);
  const uint64_t mapped = (size + slack + page - 1) & ~(page - 1);
  if (mapped > SIZE_MAX) return nullptr;
  // The slack first: anonymous zero pages over the whole stretch, the file's pages over the
  // front of it. Past the end of the file inside its last page the kernel gives zeros too.
  void* area =
      ::mmap(nullptr, static_cast<size_t>(mapped), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  void* text = ::mmap(area, static_cast<size_t>(file_pages), PROT_READ,
                      MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, 0);
  if (text == MAP_FAILED) {
    ::munmap(area, static_cast<size_t>(mapped));
    return nullptr;
  }
  struct sigaction action = {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGBUS, &action, &previous_bus_action) != 0) {
    ::munmap(area, static_cast<size_t>(mapped));
    return nullptr;
  }
  char* data = static_cast<char*>(area);
  guarded_page = static_cast<uintptr_t>(page);
  guarded_lost = 0;
  guarded_end.store(data + file_pages);
  guarded_start.store(data);
  return std::unique_ptr<MappedFile>(
      new MappedFile(data, static_cast<size_t>(size), static_cast<size_t>(mapped)));
}

MappedFile::~MappedFile() {
  guarded_start.store(nullptr);
  guarded_end.store(nullptr);
  ::sigaction(SIGBUS, &previous_bus_action, nullptr);
  ::munmap(data_, mapped_);
}

bool MappedFile::Lost() const { return guarded_lost != 0; }

}  // namespace quipster
