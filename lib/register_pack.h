// The register set that travels through a software interrupt or a far call
// to the XMS driver. The layout is fixed: the DOS call gates address the
// fields by byte offset.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "pc_hardware.h"  // the FLAGS bits

struct RegisterPack {
  // The 8- and 16-bit views overlay the low bytes of their 32-bit register,
  // little-endian, so storing AH or AX changes only those bytes of EAX.
  union { uint32_t EAX; uint16_t AX; struct { uint8_t AL, AH; }; };
  union { uint32_t EBX; uint16_t BX; struct { uint8_t BL, BH; }; };
  union { uint32_t ECX; uint16_t CX; struct { uint8_t CL, CH; }; };
  union { uint32_t EDX; uint16_t DX; struct { uint8_t DL, DH; }; };
  uint32_t EBP;
  uint32_t ESI;
  uint32_t EDI;
  uint32_t EFLAGS;
  uint16_t DS;
  uint16_t ES;
};

static_assert(sizeof(RegisterPack) == 36, "the gates rely on a 36-byte pack");
static_assert(offsetof(RegisterPack, EBP) == 16, "pack layout");
static_assert(offsetof(RegisterPack, EFLAGS) == 28, "pack layout");
static_assert(offsetof(RegisterPack, DS) == 32, "pack layout");
static_assert(offsetof(RegisterPack, ES) == 34, "pack layout");

// A real-mode far address: offset first, then segment, as it lies in memory.
struct FarAddress {
  uint16_t offset;
  uint16_t segment;
};
