// STARTCHK: reports what the start-up code handed to the program, so that a
// run on an emulated CPU or in DOSBox can check it byte for byte:
//   "BSS zero" or "BSS dirty"          every BSS byte was cleared
//   "small model" or "segments differ" DS = ES = SS (DGROUP)
//   "tail " and the command tail's text, as DOS left it
// Then it returns from its entry, so the start-up code's exit (code 0) ends
// the run. Built as the 386 programs are, behind the processor check.
#include <stdint.h>

#include "console.h"
#include "machine.h"

namespace {

// Large enough to reach past the image into memory that DOS hands over
// uncleared.
uint8_t untouched[600];

uint16_t ReadDs();
#pragma aux ReadDs = "mov ax, ds" value [ax] modify exact [ax];
uint16_t ReadEs();
#pragma aux ReadEs = "mov ax, es" value [ax] modify exact [ax];
uint16_t ReadSs();
#pragma aux ReadSs = "mov ax, ss" value [ax] modify exact [ax];

}  // namespace

extern "C" void StartCheckMain() {
  bool zero = true;
  for (uint16_t i = 0; i < sizeof untouched; ++i) zero = zero && untouched[i] == 0;
  WriteLine(zero ? "BSS zero" : "BSS dirty");

  uint16_t ds = ReadDs();
  uint16_t es = ReadEs();
  uint16_t ss = ReadSs();
  WriteLine(ds == es && es == ss ? "small model" : "segments differ");

  const uint8_t* tail = CommandTail();
  uint8_t length = tail[0] > 127 ? uint8_t(127) : tail[0];
  WriteText("tail ");
  WriteChars(kStdOut, reinterpret_cast<const char*>(tail + 1), length);
  WriteLineEnd();
}
