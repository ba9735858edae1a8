// Layout facts shared by the assembly units of the DOS provider and the
// C++ side that checks them against the real declarations.
#pragma once

// The command tail in the PSP at offset 80h: a length byte and 127 bytes.
#define DOS_COMMAND_TAIL_SIZE 128

// Byte offsets of the RegisterPack fields. machine.cpp checks each one
// against the struct with offsetof, so the gates cannot drift from it.
#define GATE_PACK_EAX 0
#define GATE_PACK_EBX 4
#define GATE_PACK_ECX 8
#define GATE_PACK_EDX 12
#define GATE_PACK_EBP 16
#define GATE_PACK_ESI 20
#define GATE_PACK_EDI 24
#define GATE_PACK_EFLAGS 28
#define GATE_PACK_DS 32
#define GATE_PACK_ES 34
