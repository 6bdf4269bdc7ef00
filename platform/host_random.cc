/*
 * Draws four bytes from the kernel without waiting for them; a failed or short draw falls through
 * to the clock-based number.
 */
#include "platform/host_random.h"

#include <sys/random.h>
#include <unistd.h>

#include <ctime>

namespace quipster {

uint32_t HostRandomNumber() {
  uint32_t number = 0;
  if (getrandom(&number, sizeof number, GRND_NONBLOCK) == sizeof number) return number;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint32_t>(now.tv_nsec) ^ (static_cast<uint32_t>(getpid()) << 12);
}

}  // namespace quipster
