// One stretch of memory for a run's large working buffers, on one huge page where the kernel
// gives one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quipster {

// Every new page of memory a process touches costs it a fault and the kernel a fresh page: here
// about a microsecond each, so that the compile's blocks of records and its read-ahead, about 115
// pages, took a twentieth of a small compile. On one 2 MB huge page they cost one fault. Where no
// huge page is to be had (the kernel's setting, or its free memory), the same mapping is faulted in
// page by page as before; a request larger than a huge page comes from the heap. The memory is
// not zero-filled for the caller's sake: each buffer is written before it is read.
class HugePageMemory {
 public:
  static constexpr size_t kHugePage = size_t{2} << 20;

  explicit HugePageMemory(size_t bytes);
  ~HugePageMemory();
  HugePageMemory(const HugePageMemory&) = delete;
  HugePageMemory& operator=(const HugePageMemory&) = delete;

  // The `bytes` bytes asked for.
  uint8_t* data() { return data_; }

 private:
  uint8_t* data_ = nullptr;
  uint8_t* mapped_ = nullptr;  // the huge page's stretch, when mapped
  std::unique_ptr<uint8_t[]> owned_;
};

}  // namespace quipster
