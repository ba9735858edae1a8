// What the rig reads from an instruction's bytes before it runs: whether
// an 8086 (or a 286) has it, whether the rig carries it out itself (HLT, RETF),
// whether it may change the interrupt flag or transfer far, and which
// interrupts are software ones.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rig {

constexpr uint8_t kOpIret = 0xCF;
constexpr uint8_t kOpRetf = 0xCB;

// True when the instruction that code begins with needs more than an 8086:
// a 386 prefix (operand or address size, FS, GS), a two-byte (0Fh) opcode,
// or one of the 80186's additions (PUSHA/POPA, ENTER/LEAVE, BOUND,
// INS/OUTS, PUSH and IMUL immediate, shifts by an immediate count). length
// is how many bytes there are to look at.
bool BeyondThe8086(const uint8_t* code, size_t length);

// True when the instruction needs more than an 80286 in real mode: a 386
// prefix, MOV to or from FS or GS, or a two-byte opcode other than 0F 01
// (group 7: SMSW, LMSW and the descriptor-table loads). The 80186's
// additions are the 286's too.
bool BeyondThe286(const uint8_t* code, size_t length);

// True for SMSW into a register (0F 01 /4, register form): the one 286
// instruction an 8086 program may run, after a FLAGS test has shown a 286
// or later, to read the PE bit.
bool IsSmswToRegister(const uint8_t* code, size_t length);

struct NextInstruction {
  enum class CarriedOut : uint8_t { No, Halt, FarReturn };
  // HLT and RETF [n] are carried out by the run loop instead of the
  // processor: it stops before them.
  CarriedOut carried_out = CarriedOut::No;
  uint8_t length = 0;       // prefixes and opcode: HLT's whole length
  bool operand32 = false;   // an operand-size prefix: RETF pops EIP
  uint16_t release = 0;     // RETF n: the bytes released after CS
  bool far_transfer = false;  // CALL or JMP far: the next one is the target
  // CLI, STI, POPF or IRET: the interrupt flag may differ after it; the
  // IRET loads it inside its own time, the others cost the flag's time.
  bool interrupt_flag = false;
  bool flag_timed = true;
};

// Reads the instruction code begins with into next. (An out parameter: the
// rig calls this for every instruction, and a returned struct assembled
// byte by byte on the stack costs a stalled load there.)
void LookAhead(const uint8_t* code, size_t length, NextInstruction* next);

// True when the interrupt the processor reports came from the instruction
// that code begins with (INT n, INT3, INTO, INT1), not from an exception.
bool IsSoftwareInterrupt(const uint8_t* code, size_t length, uint32_t number);

}  // namespace rig
