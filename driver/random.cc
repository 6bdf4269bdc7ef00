/*
 * Keeps a 32-bit linear congruential generator in seed, set from the clock and stepped once per
 * draw, or twice when k exceeds 0xFFFF.
 */
#include "driver/program.h"

namespace quipster {

void RandomGenerator::SeedFromTime(const TimeOfDay& t) {
  uint32_t low = static_cast<uint32_t>(t.hour * 256 + t.minute) & 0xFFFF;
  uint32_t high = static_cast<uint32_t>(t.second * 256 + t.hundredths) & 0xFFFF;
  seed = (high << 16) | low;
}

uint32_t RandomGenerator::DrawRandom(uint32_t k) {
  seed = seed * 134775813u + 1u;
  // The seed has already moved on, so a zero k still uses up a step.
  if (k == 0) return 0;
  if (k <= 0xFFFF) return (seed >> 16) % k;
  uint32_t high = seed >> 16;
  seed = seed * 134775813u + 1u;
  uint32_t value = (high << 16) | (seed >> 16);
  return value % k;
}

}  // namespace quipster
