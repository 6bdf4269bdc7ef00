#include "tagging/message_scan.h"

namespace quipster {

// Not built yet: the run sequence calls it in its place.
void ScanMessage(Program&) {}

}  // namespace quipster
