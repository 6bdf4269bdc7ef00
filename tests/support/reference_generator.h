// The random generator as written down, for tests that check the program's draws against it.
#pragma once

#include <cstdint>

namespace quipster::testing {

// Seed x 134775813 + 1 modulo 2^32, then the high half of the seed modulo k. Done here in
// 64-bit arithmetic, independently of the program's code.
struct ReferenceGenerator {
  uint64_t seed;
  uint32_t Draw(uint32_t k) {
    seed = (seed * 134775813ull + 1ull) & 0xFFFFFFFFull;
    return k == 0 ? 0 : static_cast<uint32_t>((seed >> 16) % k);
  }
};

}  // namespace quipster::testing
