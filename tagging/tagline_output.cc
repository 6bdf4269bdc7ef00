#include "tagging/tagline_output.h"

namespace quipster {

// Not built yet: the run sequence calls it in its place.
void OutputTagline(Program&) {}

}  // namespace quipster
