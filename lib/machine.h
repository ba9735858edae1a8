// Machine services: every contact the programs have with the PC goes
// through these functions. The DOS provider (lib/dos) carries them out on
// real hardware; the host provider (sim/) carries them out on the simulated
// PC. Program logic never touches the machine any other way.
#pragma once

#include <stdint.h>

#include "register_pack.h"

// I/O ports. The byte reaches the device at once; a read returns the live
// register.
uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

// The interrupt flag. Switching interrupts on does not restore an earlier
// state: it sets the flag.
void InterruptsOff();
void InterruptsOn();

// Halts until a hardware interrupt has been served (the timer ends it
// within one tick). Call only with interrupts on.
void HaltUntilInterrupt();

// The BIOS timer tick count at 0040:006Ch, read as one 32-bit load so that
// the timer interrupt cannot tear it.
uint32_t ReadTickCount();

// Copies count bytes from the real-mode address segment:offset, as the A20
// gate maps them at this moment.
void ReadMemory(uint16_t segment, uint16_t offset, uint8_t* buffer,
                uint16_t count);

// Stores a word at the real-mode address segment:offset in the first
// megabyte (a pointer of the BIOS data area).
void WriteMemoryWord(uint16_t segment, uint16_t offset, uint16_t value);

// Call gates: every field of the pack is loaded before the transfer and
// stored back after it, the flags exactly as the called code left them; the
// caller's own registers and flags survive.
void CallInterrupt(uint8_t number, RegisterPack& pack);
void CallXmsEntry(RegisterPack& pack);  // far call to XmsEntry
uint16_t GetFlags();

// The processor generation, by the FLAGS test, made as an 8086 runs it
// (0Fh is POP CS there, so no later instruction comes first): the FLAGS
// bits 12-15 that PUSHF stores after a POPF of 0000h are all set on an
// 8086 or 8088; on a later processor SMSW may run, and its PE bit set
// (virtual 8086 mode, where IOPL is the monitor's) means a 386 or later;
// else the bits after a POPF of F000h are all clear on an 80286 in real
// mode. The flags are as they were afterwards.
const uint8_t kProcessor8086 = 0;
const uint8_t kProcessor286 = 2;
const uint8_t kProcessor386 = 3;
uint8_t ProcessorClass();

// The machine status word (SMSW), on an 80286 or later only: bit 0 (PE)
// is set in protected and virtual 8086 mode. A virtual 8086 monitor does
// not trap SMSW, so a program under a memory manager sees the bit.
const uint16_t kMswProtectionEnable = 0x0001;
uint16_t MachineStatusWord();

// The driver's entry point, nil (0000:0000) until a driver has been found.
// With C linkage: the DOS provider's call gates name it from assembly.
extern "C" FarAddress XmsEntry;

// Direct far call to XmsEntry with only AH loaded; the driver's AX and BL
// come back. Nothing else is set up or saved for the driver.
struct XmsAnswer {
  uint16_t AX;
  uint8_t BL;
};
XmsAnswer XmsDirectCall(uint8_t function);

// DOS handles of the two console streams.
const uint8_t kStdOut = 1;
const uint8_t kStdErr = 2;

// INT 21h function 40h: writes length bytes to a handle. Returns 0 and the
// count written, or the DOS error code of a failed call.
uint16_t DosWrite(uint8_t handle, const char* data, uint16_t length,
                  uint16_t* written);

// The command tail as DOS leaves it in the PSP at offset 80h: a length
// byte, then the text, normally ended by 0Dh. Always 128 bytes.
const uint8_t* CommandTail();

// Ends the program with an exit code (INT 21h function 4Ch); never returns.
void ExitProgram(uint8_t code);
