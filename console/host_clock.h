// The host's clock and calendar, and its kernel's random source, for the consoles of real runs.
#pragma once

#include "console/console.h"

namespace quipster {

TimeOfDay HostTimeOfDay();
CalendarDate HostToday();
// From getrandom; should it have nothing to give (a kernel still gathering its entropy at boot),
// the clock's nanoseconds and the process number, which still differ between runs started
// together.
uint32_t HostRandomNumber();

}  // namespace quipster
