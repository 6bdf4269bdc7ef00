// The host kernel's random source.
#pragma once

#include <cstdint>

namespace quipster {

// From getrandom; should it have nothing to give (a kernel still gathering its entropy at boot),
// the clock's nanoseconds and the process number, which still differ between runs started
// together.
uint32_t HostRandomNumber();

}  // namespace quipster
