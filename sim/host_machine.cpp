// Machine services for the host build: each one acts on the active
// simulated PC. Linked with the program logic, as the DOS provider is in
// the .EXE; ExitProgram unwinds the program logic back to RunProgram.
#include <cstring>

#include "host.h"
#include "machine.h"
#include "xms_host.h"

using sim::ActivePc;

// A device may pull the reset line during a bus cycle: the processor stops
// after that cycle, and the program logic goes no further.
uint8_t PortIn(uint16_t port) {
  sim::Pc& pc = ActivePc();
  uint8_t value = sim::ReadPort(pc, port);
  sim::StopIfReset(pc);
  return value;
}

void PortOut(uint16_t port, uint8_t value) {
  sim::Pc& pc = ActivePc();
  sim::WritePort(pc, port, value);
  sim::StopIfReset(pc);
}

void InterruptsOff() { sim::SetInterruptFlag(ActivePc(), false); }
void InterruptsOn() { sim::SetInterruptFlag(ActivePc(), true); }
void HaltUntilInterrupt() { sim::Halt(ActivePc()); }

// One 32-bit load, as the DOS provider reads it.
uint32_t ReadTickCount() {
  sim::Pc& pc = ActivePc();
  sim::ProgramMemoryRead(pc, sim::kTickCountAddress, sim::kTickCountBytes);
  return sim::TickCount(pc);
}

// A load of each byte, as the DOS provider's REP MOVSB makes them.
void ReadMemory(uint16_t segment, uint16_t offset, uint8_t* buffer,
                uint16_t count) {
  sim::Pc& pc = ActivePc();
  for (uint16_t i = 0; i < count; ++i) {
    // The offset wraps inside the segment, as a 16-bit index register does.
    uint16_t at = uint16_t(offset + i);
    sim::ProgramMemoryRead(pc, uint32_t(segment) * 16 + at, 1);
    buffer[i] = sim::ReadByte(pc, segment, at);
  }
}

void WriteMemoryWord(uint16_t segment, uint16_t offset, uint16_t value) {
  sim::Pc& pc = ActivePc();
  uint32_t linear = uint32_t(segment) * 16 + offset;
  pc.memory[linear] = uint8_t(value);
  pc.memory[linear + 1] = uint8_t(value >> 8);
}

uint16_t GetFlags() {
  // Bit 1 always reads as 1; on a 386 in real mode bits 12..15 read as 0,
  // on an 8086 as 1.
  sim::Pc& pc = ActivePc();
  uint16_t flags = uint16_t(kFlagAlwaysOne | (pc.interrupts_enabled ? kFlagInterrupt : 0));
  return sim::PushedFlags(sim::ProcessorSeen(pc), flags);
}

// The DOS provider's test, on the processor the simulated PC has.
uint8_t ProcessorClass() {
  const sim::Processor processor = sim::ProcessorSeen(ActivePc());
  constexpr uint16_t kHighNibble = 0xF000;
  if ((sim::PushedFlags(processor, 0x0000) & kHighNibble) == kHighNibble) return kProcessor8086;
  if ((sim::MachineStatusWord(processor) & kMswProtectionEnable) != 0) return kProcessor386;
  if ((sim::PushedFlags(processor, kHighNibble) & kHighNibble) == 0) return kProcessor286;
  return kProcessor386;
}

uint16_t MachineStatusWord() { return sim::MachineStatusWord(sim::ProcessorSeen(ActivePc())); }

void CallInterrupt(uint8_t number, RegisterPack& pack) {
  sim::SoftwareInterrupt(ActivePc(), number, pack);
}

void CallXmsEntry(RegisterPack& pack) {
  sim::FarCall(ActivePc(), XmsEntry, pack);
}

XmsAnswer XmsDirectCall(uint8_t function) {
  sim::Pc& pc = ActivePc();
  RegisterPack pack;
  std::memset(&pack, 0, sizeof pack);
  pack.AH = function;
  pack.EFLAGS = GetFlags();
  sim::FarCall(pc, XmsEntry, pack);
  return XmsAnswer{pack.AX, pack.BL};
}

uint16_t DosWrite(uint8_t handle, const char* data, uint16_t length,
                  uint16_t* written) {
  sim::Pc& pc = ActivePc();
  sim::EnterDos(pc);
  return sim::ConsoleWriteBytes(pc, handle, data, length, written);
}

const uint8_t* CommandTail() { return sim::CommandTailBytes(ActivePc()); }

void ExitProgram(uint8_t code) { throw sim::ProgramExit{code}; }
