// The PC's hardware facts that the programs, the simulated PC, the rig and
// the DOS tests all speak of, each written once: the 8042 keyboard
// controller's ports, status bits, commands and output port bits; port
// 92h's bits; the processor's FLAGS bits; the BIOS's A20 service behind
// INT 15h; real-mode addresses (1 MiB, the wrap with A20 off). TALMORE and KESTRIN include this through their library headers,
// so it stays in the dialect their 8086 compiler takes (README, "Building
// the DOS programs"): plain constants, no constexpr.
#pragma once

#include <stdint.h>

// ---------------------------------------------------------------------------
// Real-mode memory
// ---------------------------------------------------------------------------

// An address is segment * 16 + offset, up to FFFF:FFFF = 10FFEFh.
inline uint32_t Linear(uint16_t segment, uint16_t offset) {
  return uint32_t(segment) * 16 + offset;
}

// What an 8086 reaches with 20 address lines. Above it, FFFF:0010 to
// FFFF:FFFF, lies the HMA, which only an enabled A20 line reaches: with
// A20 off, address line 20 reads 0 and the address wraps to its low 20 bits.
const uint32_t kFirstMegabyte = 0x100000;
const uint32_t kA20OffMask = 0x0FFFFF;

// ---------------------------------------------------------------------------
// The 8042 keyboard controller (PC/AT)
// ---------------------------------------------------------------------------

const uint16_t kKbcDataPort = 0x60;    // read: output buffer, write: input buffer
const uint16_t kKbcStatusPort = 0x64;  // read: status, write: command

// Status register bits.
const uint8_t kKbcStatusOutputFull = 0x01;  // a byte waits in port 60h
const uint8_t kKbcStatusInputFull = 0x02;   // the last byte written is not taken yet
const uint8_t kKbcStatusSystemFlag = 0x04;  // copy of the command byte's bit 2
const uint8_t kKbcStatusCommand = 0x08;     // the last write went to port 64h
const uint8_t kKbcStatusUnlocked = 0x10;    // the key lock does not inhibit

// Controller commands, written to port 64h.
const uint8_t kKbcCmdReadCommandByte = 0x20;
const uint8_t kKbcCmdWriteCommandByte = 0x60;
const uint8_t kKbcCmdReadOutputPort = 0xD0;
const uint8_t kKbcCmdWriteOutputPort = 0xD1;

// Command byte bits.
const uint8_t kKbcCommandByteSystemFlag = 0x04;

// Output port bits: two wires into the board.
const uint8_t kKbcOutReset = 0x01;  // processor reset line, 0 = held in reset
const uint8_t kKbcOutA20 = 0x02;    // A20 gate, 1 = enabled

// ---------------------------------------------------------------------------
// Port 92h, the PS/2 System Control Port A
// ---------------------------------------------------------------------------

const uint16_t kPort92 = 0x92;
const uint8_t kPort92A20 = 0x02;  // the alternate A20 gate, 1 = enabled
// A 1 written to bit 0 resets the processor. Some chipsets and emulators
// read it back as 1 (an absent port reads FFh), so a byte read from the port
// is never written back with it set.
const uint8_t kPort92Reset = 0x01;

// ---------------------------------------------------------------------------
// The processor's FLAGS (EFLAGS) bits
// ---------------------------------------------------------------------------

const uint32_t kFlagCarry = 0x0001;
const uint32_t kFlagAlwaysOne = 0x0002;  // bit 1 reads 1 on every x86
const uint32_t kFlagZero = 0x0040;
const uint32_t kFlagTrap = 0x0100;
const uint32_t kFlagInterrupt = 0x0200;
const uint32_t kFlagDirection = 0x0400;
const uint32_t kFlagAlignment = 0x00040000;  // the 486's AC, in EFLAGS only

// ---------------------------------------------------------------------------
// The BIOS's A20 service, INT 15h AX = 2400h..2403h (later AT BIOSes)
// ---------------------------------------------------------------------------

const uint8_t kBiosSystemInterrupt = 0x15;
const uint16_t kBiosA20Disable = 0x2400;
const uint16_t kBiosA20Enable = 0x2401;
const uint16_t kBiosA20Status = 0x2402;   // AL: 00h disabled, 01h enabled
const uint16_t kBiosA20Support = 0x2403;  // BX: the gates below
// AH of a BIOS that does not know the function.
const uint8_t kBiosUnsupported = 0x86;
// BX bits of 2403h.
const uint16_t kBiosSupportsKbc = 0x0001;
const uint16_t kBiosSupportsPort92 = 0x0002;
