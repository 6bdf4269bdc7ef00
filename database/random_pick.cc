#include "database/random_pick.h"

namespace quipster {

// Not built yet: the run sequence calls it in its place.
void PickTagline(Program&) {}

}  // namespace quipster
