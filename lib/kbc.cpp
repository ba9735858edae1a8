#include "kbc.h"

#include "machine.h"

// ---------------------------------------------------------------------------
// Waits
// ---------------------------------------------------------------------------

namespace {

// Reads the status register until (status & mask) == wanted. The counter
// starts at 0 and is decremented after every read, so it comes back to 0
// after the 65536th: the bound, whatever the controller does. Running out is
// not an error; the caller's sequence simply goes on.
void KbcPollStatus(uint8_t mask, uint8_t wanted) {
  uint16_t count = 0;
  do {
    if ((PortIn(kKbcStatusPort) & mask) == wanted) return;
    --count;
  } while (count != 0);
}

}  // namespace

void KbcWaitInputEmpty() { KbcPollStatus(kKbcStatusInputFull, 0); }

void KbcWaitOutputFull() {
  KbcPollStatus(kKbcStatusOutputFull, kKbcStatusOutputFull);
}

// Does not drain: a byte nobody takes keeps bit 0 set and the wait runs out.
void KbcWaitOutputEmpty() { KbcPollStatus(kKbcStatusOutputFull, 0); }

// ---------------------------------------------------------------------------
// Primitives
// ---------------------------------------------------------------------------

// No write waits afterwards for the controller to take the byte: the next
// write's own wait covers that.
void KbcWriteCommand(uint8_t command) {
  KbcWaitInputEmpty();
  PortOut(kKbcStatusPort, command);
}

void KbcWriteData(uint8_t value) {
  KbcWaitInputEmpty();
  PortOut(kKbcDataPort, value);
}

// After a run-out wait this reads whatever the data port gives.
uint8_t KbcReadData() {
  KbcWaitOutputFull();
  return PortIn(kKbcDataPort);
}

// ---------------------------------------------------------------------------
// Sequences
// ---------------------------------------------------------------------------

void KbcKeyboardOff() {
  KbcWriteCommand(kKbcCmdWriteCommandByte);
  KbcWriteData(kKbcCommandByteOff);
}

// Sets 47h whatever command byte was in force before: the old one is never
// read, so it cannot be restored.
void KbcKeyboardOn() {
  KbcWriteCommand(kKbcCmdWriteCommandByte);
  KbcWriteData(kKbcCommandByteOn);
}

// With the keyboard interface off the answer cannot be mixed up with a
// keystroke or taken by the keyboard interrupt handler, even with
// interrupts on.
uint8_t KbcQuery(uint8_t command) {
  KbcWaitOutputEmpty();
  KbcKeyboardOff();
  KbcWriteCommand(command);
  uint8_t answer = KbcReadData();
  KbcKeyboardOn();
  return answer;
}

uint8_t KbcReadOutputPort() { return KbcQuery(kKbcCmdReadOutputPort); }

// One keyboard-off/on bracket around both the read and the write, so that
// nothing can come between them.
//
// The byte D0h returns is not to be trusted for bit 0: a stale byte that was
// waiting in the output buffer comes back instead of the answer, and some
// controllers and emulators read the reset line back as 0. Written back
// through D1h, a 0 there holds the processor in reset. A running machine has
// the line at 1, so the byte written always has it set; where the controller
// reads it back as 1 this changes nothing.
void KbcWriteA20(uint8_t bit_value) {
  KbcWaitOutputEmpty();
  KbcKeyboardOff();
  KbcWriteCommand(kKbcCmdReadOutputPort);
  uint8_t current = KbcReadData();
  uint8_t updated = uint8_t((current & ~kKbcOutA20) | bit_value | kKbcOutReset);
  KbcWriteCommand(kKbcCmdWriteOutputPort);
  KbcWriteData(updated);
  KbcKeyboardOn();
}

void KbcSetA20(bool enable) { KbcWriteA20(uint8_t(uint8_t(enable) << 1)); }
