/*
 * Gives the host's local time of day and calendar date.
 */
#include "console/host_clock.h"

#include <sys/time.h>

#include <ctime>

namespace quipster {

TimeOfDay HostTimeOfDay() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  tm local;
  localtime_r(&tv.tv_sec, &local);
  // Microseconds become hundredths, rounded down: 999999 gives 99.
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(tv.tv_usec / 10000)};
}

CalendarDate HostToday() {
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0.
  return {static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
          static_cast<uint16_t>(local.tm_mday), static_cast<uint16_t>(local.tm_wday)};
}

}  // namespace quipster
