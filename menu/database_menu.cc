#include "menu/database_menu.h"

namespace quipster {

// Not built yet: the run sequence calls it in its place.
void RunDatabaseMenu(Program&) {}

}  // namespace quipster
