// STARTCHK: reports what the start-up code handed to the program, so that a
// run on an emulated CPU or in DOSBox can check it byte for byte:
//   "BSS zero" or "BSS dirty"        every BSS byte was cleared
//   "tiny model" or "segments differ" CS = DS = ES = SS
//   "ESP clean" or "ESP dirty"        the upper half of ESP is zero
//   "tail " and the command tail's text, as DOS left it
// Then it returns from its entry, so the start-up code's exit (code 0) ends
// the run.
#include <stdint.h>

#include "console.h"
#include "machine.h"

namespace {

// Large enough to reach past the image into memory that DOS hands over
// uncleared.
uint8_t untouched[600];

}  // namespace

extern "C" void StartCheckMain() {
  bool zero = true;
  for (uint8_t byte : untouched) zero = zero && byte == 0;
  WriteLine(zero ? "BSS zero" : "BSS dirty");

  uint16_t cs, ds, es, ss;
  uint32_t esp;
  asm volatile(
      "movw %%cs, %0\n\t"
      "movw %%ds, %1\n\t"
      "movw %%es, %2\n\t"
      "movw %%ss, %3\n\t"
      "movl %%esp, %4"
      : "=r"(cs), "=r"(ds), "=r"(es), "=r"(ss), "=r"(esp));
  WriteLine(cs == ds && ds == es && es == ss ? "tiny model" : "segments differ");
  WriteLine((esp >> 16) == 0 ? "ESP clean" : "ESP dirty");

  const uint8_t* tail = CommandTail();
  uint8_t length = tail[0] > 127 ? 127 : tail[0];
  WriteText("tail ");
  WriteChars(kStdOut, reinterpret_cast<const char*>(tail + 1), length);
  WriteLineEnd();
}
