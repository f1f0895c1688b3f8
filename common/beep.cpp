/*
 * Starts the tone, blocks for ms milliseconds, then silences the speaker.
 */
#include "common/beep.h"

#include "platform/crt.h"

void Beep(int ms) {
  Sound(kBeepHz);
  Delay(ms);
  NoSound();
}
