// The cases of the register-level gate test, shared by the DOS program that
// makes the calls (riggates.cpp, built into RIGGATES.EXE) and the rig test
// that stands behind them (gate_test.cpp). Case n runs as "RIGGATES n";
// "RIGGATES D" runs the direct-call case.
//
// Compiled for real-mode DOS too, in the dialect both compilers take: plain
// constants, every pack a brace list (macros, so that the case table is
// constant data, which the DOS program has without any start-up code).
#pragma once

#include <stdint.h>

#include "register_pack.h"

// The gate a case calls.
const uint8_t kGateInterrupt = 1;  // CallInterrupt(number, pack)
const uint8_t kGateFarCall = 2;    // CallXmsEntry(pack)
const uint8_t kGateXmsCall = 3;    // XmsCall(pack)

// What stands behind it.
const uint8_t kCalleeReplaces = 1;  // host code: loads every register from reply
const uint8_t kCalleeKeeps = 2;     // host code: changes nothing
const uint8_t kCalleeSim = 3;       // the simulated PC's multiplex / XMS driver

// Where the far-call cases with host code send XmsEntry; the simulated
// driver's entry is its default, 0FE1:0010.
const FarAddress kHostTarget = {0x0100, 0x0E00};
const FarAddress kSimDriverEntry = {0x0010, 0x0FE1};
const uint8_t kHostInterrupt = 0x66;

// A pack's values as plain fields, which both compilers initialise alike
// from a brace list (a union's first member is not taken alike), and the
// pack they make.
struct PackValues {
  uint32_t EAX, EBX, ECX, EDX, EBP, ESI, EDI, EFLAGS;
  uint16_t DS, ES;
};

inline RegisterPack ToPack(const PackValues& values) {
  RegisterPack pack;
  pack.EAX = values.EAX;
  pack.EBX = values.EBX;
  pack.ECX = values.ECX;
  pack.EDX = values.EDX;
  pack.EBP = values.EBP;
  pack.ESI = values.ESI;
  pack.EDI = values.EDI;
  pack.EFLAGS = values.EFLAGS;
  pack.DS = values.DS;
  pack.ES = values.ES;
  return pack;
}

struct GateCase {
  const char* name;
  uint8_t gate;
  uint8_t callee;
  uint8_t number;      // kGateInterrupt: the interrupt
  PackValues pack;     // the pack handed to the gate
  PackValues reply;    // kCalleeReplaces: what the callee leaves;
                       // kCalleeSim: the registers expected in the pack after
  PackValues caller;   // the caller's own registers and EFLAGS at the call;
                       // DS and ES 0: the program's own segment
};

#define A20_REGS(eax, ebx, ecx, edx, ebp, esi, edi, eflags, ds, es) \
  {eax, ebx, ecx, edx, ebp, esi, edi, eflags, ds, es}

// Full-width values with nonzero upper halves everywhere, so that a gate
// that moves only 16 bits, or drops a register, shows.
#define A20_PACK_A A20_REGS(0x11A14310, 0x22B20002, 0x33C30003, 0x44D40004, \
                                     0x55E50005, 0x66F60006, 0x77070007, 0x00000202, \
                                     0x1234, 0x5678)
#define A20_REPLY_A A20_REGS(0x8001F00D, 0x8002BEEF, 0x8003CAFE, 0x8004D00D, \
                                      0x8005FEED, 0x8006FACE, 0x8007BABE, 0x00247ED7, \
                                      0x2345, 0x6789)
#define A20_CALLER_A A20_REGS(0xC1C1C1C1, 0xC2C2C2C2, 0xC3C3C3C3, 0xC4C4C4C4, \
                                       0xC5C5C5C5, 0xC6C6C6C6, 0xC7C7C7C7, 0x00240646, \
                                       0x3456, 0x789A)
// A C++ caller (XmsCall is compiled code): DS = ES = DGROUP and a clear
// direction flag, everything else its own.
#define A20_CXX_CALLER A20_REGS(0xD1D1D1D1, 0xD2D2D2D2, 0xD3D3D3D3, 0xD4D4D4D4, \
                                         0xD5D5D5D5, 0xD6D6D6D6, 0xD7D7D7D7, 0x00240283, \
                                         0, 0)
#define A20_ZERO A20_REGS(0, 0, 0, 0, 0, 0, 0, 0, 0, 0)

const GateCase kGateCases[] = {
    {"interrupt handler changes every register and flag", kGateInterrupt, kCalleeReplaces,
     kHostInterrupt, A20_PACK_A, A20_REPLY_A, A20_CALLER_A},
    {"interrupt with a zero flags field, caller with IF and DF set", kGateInterrupt,
     kCalleeReplaces, kHostInterrupt,
     A20_REGS(0x01010101, 0x02020202, 0x03030303, 0x04040404, 0x05050505, 0x06060606,
          0x07070707, 0x00000000, 0x1111, 0x2222),
     A20_REGS(0xF1F1F1F1, 0xF2F2F2F2, 0xF3F3F3F3, 0xF4F4F4F4, 0xF5F5F5F5, 0xF6F6F6F6,
          0xF7F7F7F7, 0x00000001, 0x3333, 0x4444),
     A20_REGS(0xC1C1C1C1, 0xC2C2C2C2, 0xC3C3C3C3, 0xC4C4C4C4, 0xC5C5C5C5, 0xC6C6C6C6,
          0xC7C7C7C7, 0x00000603, 0x3456, 0x789A)},
    {"interrupt handler leaves everything alone", kGateInterrupt, kCalleeKeeps,
     kHostInterrupt,
     A20_REGS(0x9ABC0001, 0x9ABC0002, 0x9ABC0003, 0x9ABC0004, 0x9ABC0005, 0x9ABC0006,
          0x9ABC0007, 0x00200ED7, 0x4321, 0x8765),
     A20_ZERO, A20_CALLER_A},
    {"zero-filled pack into INT 2Fh (AX = 4300h)", kGateInterrupt, kCalleeSim, 0x2F,
     A20_REGS(0x00004300, 0, 0, 0, 0, 0, 0, 0, 0, 0),
     A20_REGS(0x00004380, 0, 0, 0, 0, 0, 0, 0, 0, 0),
     A20_REGS(0xC1C1C1C1, 0xC2C2C2C2, 0xC3C3C3C3, 0xC4C4C4C4, 0xC5C5C5C5, 0xC6C6C6C6,
          0xC7C7C7C7, 0x00000602, 0x3456, 0x789A)},
    {"driver changes every register and flag", kGateFarCall, kCalleeReplaces, 0, A20_PACK_A,
     A20_REPLY_A, A20_CALLER_A},
    {"driver leaves everything alone", kGateFarCall, kCalleeKeeps, 0,
     A20_REGS(0x9ABC0001, 0x9ABC0002, 0x9ABC0003, 0x9ABC0004, 0x9ABC0005, 0x9ABC0006,
          0x9ABC0007, 0x00240CD7, 0x4321, 0x8765),
     A20_ZERO, A20_CALLER_A},
    {"XmsCall over a flags field of FFFFFFFFh", kGateXmsCall, kCalleeKeeps, 0,
     A20_REGS(0x9ABC0001, 0x9ABC0002, 0x9ABC0003, 0x9ABC0004, 0x9ABC0005, 0x9ABC0006,
          0x9ABC0007, 0xFFFFFFFF, 0x4321, 0x8765),
     A20_ZERO, A20_CXX_CALLER},
    {"XmsCall with interrupts off, driver changes everything", kGateXmsCall,
     kCalleeReplaces, 0, A20_PACK_A, A20_REPLY_A,
     A20_REGS(0xD1D1D1D1, 0xD2D2D2D2, 0xD3D3D3D3, 0xD4D4D4D4, 0xD5D5D5D5, 0xD6D6D6D6,
          0xD7D7D7D7, 0x00000046, 0, 0)},
    {"XmsCall to the simulated driver, function 00h", kGateXmsCall, kCalleeSim, 0,
     A20_REGS(0xAAAA0000, 0xBBBB1111, 0xCCCC2222, 0xDDDD3333, 0xEEEE4444, 0xFFFF5555,
          0x12346666, 0x00000000, 0x4321, 0x8765),
     A20_REGS(0xAAAA0300, 0xBBBB035F, 0xCCCC2222, 0xDDDD0001, 0xEEEE4444, 0xFFFF5555,
          0x12346666, 0x00000000, 0x4321, 0x8765),
     A20_CXX_CALLER},
};

const uint8_t kGateCaseCount = sizeof kGateCases / sizeof kGateCases[0];

// What RIGGATES writes to standard output, byte for byte, after case n.
struct GateReport {
  RegisterPack pack;           // the pack after the gate returned
  RegisterPack caller_before;  // the caller's registers as loaded
  RegisterPack caller_after;   // and as they were right after the call
  uint32_t esp_before;
  uint32_t esp_after;
};

// What it writes after the direct-call case: the driver has changed
// EAX, EBX, ECX, EDX, ESI, EDI, ES and the flags (DF set).
struct DirectReport {
  uint16_t ax;
  uint8_t bl;
  uint8_t es_is_ds;     // 1: ES = DS again after the call
  uint8_t df_clear;     // 1: the direction flag is clear again
  uint8_t kept;         // 1: values live across the call survived
  uint8_t copied;       // 1: a block copy and fill afterwards worked
  uint8_t reserved;
};

// The direct-call driver's answer.
const uint32_t kDirectEax = 0x12340001;
const uint32_t kDirectEbx = 0x5678AB42;
