// Three independent answers to "is A20 enabled now?", each read afresh and
// true when enabled. None of them writes memory, port 92h or the gate.
#pragma once

// What the memory does: the 256 bytes at 0000:0000 (the vectors 00h..3Fh)
// against those at FFFF:0010, physical 100000h when A20 is on and the same
// bytes as 0000:0000 when it is off. Identical areas read as disabled, also
// when A20 is on and the high bytes happen to match. Interrupts are off for
// the two copies only and on afterwards, whatever they were before.
bool RealA20Enabled();

// Bit 1 of port 92h, the PS/2 System Control Port A. Does not touch the
// interrupt flag.
bool Ps2A20Enabled();

// Bit 1 of the 8042 output port, read with D0h. Interrupts are off for the
// whole controller sequence and on afterwards; the controller is left with
// the command byte 47h.
bool AtA20Enabled();
