// The host's clock and calendar, and its kernel's random source, for the consoles of real runs.
#pragma once

#include "console/console.h"
#include "platform/host_random.h"

namespace quipster {

TimeOfDay HostTimeOfDay();
CalendarDate HostToday();

}  // namespace quipster
