// The working memory holds every byte asked for, whether it comes from the huge page's mapping
// or, for more than a huge page, from the heap, and is given back whole.
#include "platform/huge_page_memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quipster {
namespace {

TEST(HugePageMemoryTest, EveryByteAskedForHoldsWhatIsWritten) {
  for (size_t bytes :
       {size_t{1}, size_t{460} * 1024, HugePageMemory::kHugePage, HugePageMemory::kHugePage + 1}) {
    SCOPED_TRACE(bytes);
    HugePageMemory memory(bytes);
    ASSERT_NE(memory.data(), nullptr);
    for (size_t i = 0; i < bytes; ++i) memory.data()[i] = static_cast<uint8_t>(i * 7 + 1);
    size_t wrong = 0;
    for (size_t i = 0; i < bytes; ++i) wrong += memory.data()[i] != static_cast<uint8_t>(i * 7 + 1);
    EXPECT_EQ(wrong, 0u);
  }
}

TEST(HugePageMemoryTest, TwoAtOnceDoNotOverlap) {
  HugePageMemory a(4096), b(4096);
  std::memset(a.data(), 'a', 4096);
  std::memset(b.data(), 'b', 4096);
  EXPECT_EQ(a.data()[4095], 'a');
  EXPECT_EQ(b.data()[0], 'b');
}

}  // namespace
}  // namespace quipster
