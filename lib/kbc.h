// The AT keyboard controller (8042) at ports 60h and 64h: bounded status
// waits, command and data writes, the data read, and the two sequences built
// on them, reading the output port (D0h) and rewriting its A20 gate bit
// (D1h). No routine here switches interrupts; that is the caller's choice.
#pragma once

#include <stdint.h>

#include "pc_hardware.h"  // the ports, status bits, commands, output port bits

// Command bytes. Both keep scan-code translation on and the system flag set.
// 74h: keyboard and auxiliary interfaces off, no IRQ 1 or IRQ 12, so no key
// and no interrupt handler can take the controller's answer from us.
// 47h: both interfaces and both interrupts on again.
const uint8_t kKbcCommandByteOff = 0x74;
const uint8_t kKbcCommandByteOn = 0x47;

// Bound of every wait: 65536 status reads, counted by a 16-bit counter.
// Polling, not a timer: a responsive controller answers within a few reads.

// Waits: each polls port 64h until the awaited state or the bound, and
// tells its caller nothing either way.
void KbcWaitInputEmpty();
void KbcWaitOutputFull();
void KbcWaitOutputEmpty();  // only watches bit 0: never reads port 60h

// Primitives: every write waits for the input buffer first; the read waits
// for the output buffer.
void KbcWriteCommand(uint8_t command);
void KbcWriteData(uint8_t value);
uint8_t KbcReadData();

// Sequences. KbcKeyboardOff writes the command byte 74h and leaves it
// there; KbcKeyboardOn writes 47h. The sequences on top of them (a query,
// the output port's read and write) bracket their commands with the two, so
// each of those leaves the command byte at 47h.
void KbcKeyboardOff();
void KbcKeyboardOn();
uint8_t KbcQuery(uint8_t command);
uint8_t KbcReadOutputPort();
void KbcWriteA20(uint8_t bit_value);  // 00h or kKbcOutA20
void KbcSetA20(bool enable);
