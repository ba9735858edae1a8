// Which instructions an 8086 lacks: the rig counts them as they run, and
// the static check of the 8086 programs looks for them in the code bytes;
// which a 286 lacks: the start-up test of the 386 programs.
#include "instruction_set.h"

namespace rig {

namespace {

constexpr uint8_t kOpCli = 0xFA;
constexpr uint8_t kOpSti = 0xFB;
constexpr uint8_t kOpPopf = 0x9D;
constexpr uint8_t kOpHlt = 0xF4;
constexpr uint8_t kOpRetfImm = 0xCA;
constexpr uint8_t kOperandSize = 0x66;
constexpr uint8_t kOpInt = 0xCD;
constexpr uint8_t kOpInt3 = 0xCC;
constexpr uint8_t kOpInto = 0xCE;
constexpr uint8_t kOpInt1 = 0xF1;
// Far transfers: CALL and JMP ptr16:16, and group 5's CALL and JMP m16:16.
constexpr uint8_t kOpCallFar = 0x9A;
constexpr uint8_t kOpJmpFar = 0xEA;
constexpr uint8_t kOpGroup5 = 0xFF;
constexpr uint8_t kGroup5CallFar = 3;
constexpr uint8_t kGroup5JmpFar = 5;
constexpr uint8_t kMaxPrefixes = 15;
constexpr uint8_t kOpTwoByte = 0x0F;
constexpr uint8_t kOpGroup7 = 0x01;  // after 0Fh: SMSW, LMSW, LGDT, ...

// Every prefix of a 386.
bool IsPrefix(uint8_t byte) {
  switch (byte) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:
    case 0x66: case 0x67: case 0xF0: case 0xF2: case 0xF3:
      return true;
    default:
      return false;
  }
}

// The 8086's own prefixes: segment overrides, LOCK, REP/REPNE.
bool Is8086Prefix(uint8_t byte) {
  switch (byte) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0xF0: case 0xF2: case 0xF3:
      return true;
    default:
      return false;
  }
}

// Where the opcode stands after the 8086's own prefixes (length: nowhere).
size_t OpcodeAt(const uint8_t* code, size_t length) {
  size_t i = 0;
  while (i < length && Is8086Prefix(code[i])) ++i;
  return i;
}

// 64h/65h (FS, GS), 66h/67h (operand and address size): the 386's prefixes.
bool Is386Prefix(uint8_t byte) { return byte >= 0x64 && byte <= 0x67; }

// MOV to or from a segment register beyond DS (8Ch, 8Eh with reg 4 or
// more): FS and GS, which only a 386 has.
bool MovesFsOrGs(const uint8_t* code, size_t at, size_t length) {
  return (code[at] == 0x8C || code[at] == 0x8E) && at + 1 < length &&
         ((code[at + 1] >> 3) & 7) >= 4;
}

}  // namespace

bool BeyondThe8086(const uint8_t* code, size_t length) {
  size_t i = OpcodeAt(code, length);
  if (i == length) return false;
  uint8_t op = code[i];
  // 0Fh: every two-byte opcode (on an 8086 it is POP CS).
  if (op == kOpTwoByte || Is386Prefix(op) || MovesFsOrGs(code, i, length)) return true;
  // The 80186's additions: PUSHA, POPA, BOUND, (the 286's ARPL), PUSH
  // immediate, IMUL immediate, INS, OUTS; shifts and rotates by an
  // immediate count; ENTER, LEAVE.
  if (op >= 0x60 && op <= 0x6F) return true;
  return op == 0xC0 || op == 0xC1 || op == 0xC8 || op == 0xC9;
}

bool BeyondThe286(const uint8_t* code, size_t length) {
  size_t i = OpcodeAt(code, length);
  if (i == length) return false;
  uint8_t op = code[i];
  if (op == kOpTwoByte) return !(i + 1 < length && code[i + 1] == kOpGroup7);
  return Is386Prefix(op) || MovesFsOrGs(code, i, length);
}

void LookAhead(const uint8_t* code, size_t length, NextInstruction* result) {
  NextInstruction& next = *result;
  next = NextInstruction();
  uint8_t opcode = 0;
  uint8_t prefixes = 0;
  for (; prefixes < kMaxPrefixes && prefixes < length; ++prefixes) {
    opcode = code[prefixes];
    if (!IsPrefix(opcode)) break;
    if (opcode == kOperandSize) next.operand32 = true;
  }
  size_t modrm = size_t(prefixes) + 1;
  uint8_t group5 = modrm < length ? uint8_t((code[modrm] >> 3) & 7) : 0;
  next.far_transfer =
      opcode == kOpCallFar || opcode == kOpJmpFar ||
      (opcode == kOpGroup5 && (group5 == kGroup5CallFar || group5 == kGroup5JmpFar));
  if (opcode == kOpCli || opcode == kOpSti || opcode == kOpPopf || opcode == kOpIret) {
    next.interrupt_flag = true;
    next.flag_timed = opcode != kOpIret;
  } else if (opcode == kOpHlt || opcode == kOpRetf || opcode == kOpRetfImm) {
    next.carried_out = opcode == kOpHlt ? NextInstruction::CarriedOut::Halt
                                        : NextInstruction::CarriedOut::FarReturn;
    next.length = uint8_t(prefixes + 1);
    if (opcode == kOpRetfImm && size_t(prefixes) + 2 < length) {
      next.release = uint16_t(code[prefixes + 1] | (code[prefixes + 2] << 8));
    }
  }
}

bool IsSoftwareInterrupt(const uint8_t* code, size_t length, uint32_t number) {
  uint8_t opcode = length > 0 ? code[0] : 0;
  uint8_t operand = length > 1 ? code[1] : 0;
  return (opcode == kOpInt && operand == number) || (opcode == kOpInt3 && number == 3) ||
         (opcode == kOpInto && number == 4) || (opcode == kOpInt1 && number == 1);
}

bool IsSmswToRegister(const uint8_t* code, size_t length) {
  return length >= 3 && code[0] == kOpTwoByte && code[1] == kOpGroup7 &&
         ((code[2] >> 3) & 7) == 4 && (code[2] >> 6) == 3;
}

}  // namespace rig
