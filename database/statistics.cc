#include "database/statistics.h"

namespace quipster {

// Not built yet: the run sequence calls it in its place.
void StatisticsReport(Program&) {}

}  // namespace quipster
