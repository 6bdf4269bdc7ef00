// The program's pseudo-random generator: a 32-bit linear congruential generator (seed x
// 134775813 + 1) seeded from the time of day. A draw below 65,536 takes the high half of one
// step, modulo the range; wider ranges take two steps' high halves as one 32-bit value and
// reject the values past the largest whole multiple of the range, so every tagline of a large
// database is equally likely.
#include "program/program.h"

namespace quipster {
namespace {

constexpr uint32_t kMultiplier = 134775813u;
constexpr uint32_t kNarrowLimit = 0xFFFF;

}  // namespace

void RandomGenerator::SeedFromTime(const TimeOfDay& t) {
  uint32_t low = static_cast<uint32_t>(t.hour * 256 + t.minute) & 0xFFFF;
  uint32_t high = static_cast<uint32_t>(t.second * 256 + t.hundredths) & 0xFFFF;
  seed = (high << 16) | low;
}

uint32_t RandomGenerator::DrawRandom(uint32_t k) {
  seed = seed * kMultiplier + 1u;
  if (k == 0) return 0;
  if (k <= kNarrowLimit) return (seed >> 16) % k;
  // 2^32 mod k values at the bottom of the 32-bit range would make the lowest numbers likelier;
  // values below that threshold are drawn again (on average fewer than two draws even for the
  // largest k).
  const uint32_t threshold = (0u - k) % k;
  for (;;) {
    uint32_t high = seed >> 16;
    seed = seed * kMultiplier + 1u;
    uint32_t value = (high << 16) | (seed >> 16);
    if (value >= threshold) return value % k;
    seed = seed * kMultiplier + 1u;
  }
}

}  // namespace quipster
