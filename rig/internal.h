// What the parts of the rig share: the memory regions the rig knows and
// the flag bits. Private to rig/; the public interface is rig.h.
#pragma once

#include <cstdint>
#include <string>

#include "pc_hardware.h"  // the FLAGS bits, Linear()

namespace rig {

constexpr uint32_t kHmaMapped = 0x10000;       // 1 MiB to 1 MiB + 64 KiB
// unicorn maps memory in pages of 4 KiB.
constexpr uint32_t kPageBytes = 0x1000;
inline uint32_t PageUp(uint32_t address) { return (address + kPageBytes - 1) & ~(kPageBytes - 1); }

// What the programs read outside their own block: the first 256 bytes of
// the vector table (the A20 wrap test), the BIOS tick count, and the 256
// bytes at FFFF:0010 that the wrap test compares with them.
constexpr uint32_t kWrapTestBytes = 0x100;

// DOS's interrupt, which the INT 21h stand-in serves.
constexpr uint8_t kDosInterrupt = 0x21;

// EFLAGS bits that POPFD and IRET can change in real mode on this
// processor: CF PF AF ZF SF TF IF DF OF, IOPL, NT, AC, ID. Bit 1 is always
// set.
constexpr uint32_t kSettableFlags = 0x00247FD5;

inline uint32_t Normalized(uint32_t flags) { return (flags & kSettableFlags) | kFlagAlwaysOne; }

// printf into a std::string, for the fault messages.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace rig
