#include "platform/huge_page_memory.h"

#include <sys/mman.h>

namespace quipster {

HugePageMemory::HugePageMemory(size_t bytes) {
  if (bytes <= kHugePage) {
    // Twice the size mapped, so that an aligned huge page lies inside; the rest is given back.
    void* p =
        ::mmap(nullptr, 2 * kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      const auto start = reinterpret_cast<uintptr_t>(p);
      const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
      const uintptr_t end = start + 2 * kHugePage;
      if (aligned > start) ::munmap(p, aligned - start);
      if (end > aligned + kHugePage) {
        ::munmap(reinterpret_cast<void*>(aligned + kHugePage), end - aligned - kHugePage);
      }
      mapped_ = reinterpret_cast<uint8_t*>(aligned);
      // Only advice: refused (no huge pages in this kernel), the pages come one by one.
      static_cast<void>(::madvise(mapped_, kHugePage, MADV_HUGEPAGE));
      data_ = mapped_;
      return;
    }
  }
  owned_.reset(new uint8_t[bytes]);
  data_ = owned_.get();
}

HugePageMemory::~HugePageMemory() {
  if (mapped_ != nullptr) ::munmap(mapped_, kHugePage);
}

}  // namespace quipster
