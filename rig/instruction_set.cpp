// Which instructions an 8086 lacks: the rig counts them as they run, and
// the static check of the 8086 programs looks for them in the code bytes.
#include "rig.h"

namespace rig {

namespace {

// The 8086's own prefixes: segment overrides, LOCK, REP/REPNE.
bool Is8086Prefix(uint8_t byte) {
  switch (byte) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0xF0: case 0xF2: case 0xF3:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool BeyondThe8086(const uint8_t* code, size_t length) {
  size_t i = 0;
  while (i < length && Is8086Prefix(code[i])) ++i;
  if (i == length) return false;
  uint8_t op = code[i];
  // 64h/65h (FS, GS), 66h/67h (operand and address size): the 386's
  // prefixes. 0Fh: every two-byte opcode (on an 8086 it is POP CS).
  if (op == 0x0F || (op >= 0x64 && op <= 0x67)) return true;
  // The 80186's additions: PUSHA, POPA, BOUND, (the 286's ARPL), PUSH
  // immediate, IMUL immediate, INS, OUTS; shifts and rotates by an
  // immediate count; ENTER, LEAVE.
  if (op >= 0x60 && op <= 0x6F) return true;
  if (op == 0xC0 || op == 0xC1 || op == 0xC8 || op == 0xC9) return true;
  // MOV to or from a segment register beyond DS: FS and GS.
  if ((op == 0x8C || op == 0x8E) && i + 1 < length && ((code[i + 1] >> 3) & 7) >= 4) {
    return true;
  }
  return false;
}

bool IsSmswToRegister(const uint8_t* code, size_t length) {
  return length >= 3 && code[0] == 0x0F && code[1] == 0x01 && ((code[2] >> 3) & 7) == 4 &&
         (code[2] >> 6) == 3;
}

}  // namespace rig
