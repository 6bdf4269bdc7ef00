#include "console/console.h"

namespace quipster {

void SoundTone(Console& console, int hertz, int milliseconds) {
  console.StartTone(hertz);
  console.Delay(milliseconds);
  console.StopTone();
}

}  // namespace quipster
