// The host's clock and calendar, for the consoles of real runs.
#pragma once

#include "console/console.h"

namespace quipster {

TimeOfDay HostTimeOfDay();
CalendarDate HostToday();

}  // namespace quipster
