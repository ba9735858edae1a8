#include "pc.h"

#include <cstdio>
#include <cstring>

namespace sim {

namespace {


void Record(Pc& pc, BusMaster by, const PortAccess& access) {
  if (by == BusMaster::Program) {
    pc.trace.push_back(access);
    return;
  }
  ++pc.driver_port_accesses;
  if (pc.driver_trace.size() < Pc::kDriverTraceLimit) {
    pc.driver_trace.push_back({pc.trace.size(), access, by});
  }
}

void ServeTimerInterrupt(Pc& pc) {
  pc.clock.irq0_pending = false;
  ++pc.clock.interrupts_served;
  uint32_t ticks = TickCount(pc) + 1;
  if (ticks >= kTicksPerDay) {
    ticks = 0;
    pc.memory[kMidnightFlagAddress] = 1;
  }
  SetTickCount(pc, ticks);
}

uint16_t Word(const Pc& pc, uint32_t address) {
  return uint16_t(pc.memory[address] | (pc.memory[address + 1] << 8));
}

void SetWord(Pc& pc, uint32_t address, uint16_t value) {
  pc.memory[address] = uint8_t(value);
  pc.memory[address + 1] = uint8_t(value >> 8);
}

uint16_t NextSlot(uint16_t offset) {
  return uint16_t(offset + 2 == kKeyboardBufferEnd ? kKeyboardBufferStart : offset + 2);
}

// The keys an 8042 answer made (keyboard_controller.h) reach the buffer
// through IRQ 1 and the BIOS's handler, which the simulated PC does at once.
void DeliverMadeKeys(Pc& pc) {
  for (uint8_t scan : pc.kbc.made_keys) StoreKey(pc, uint16_t(scan << 8));
  pc.kbc.made_keys.clear();
}

}  // namespace

void RaiseFault(const std::string& what) { throw Fault(what); }

void ResetPc(Pc& pc) {
  pc = Pc{};
  // Interrupt vectors 00h..FFh: BIOS handlers in segment F000h at distinct
  // offsets, as a real BIOS leaves them.
  for (uint32_t vector = 0; vector < 256; ++vector) {
    uint16_t offset = uint16_t(0xE000 + vector * 0x10);
    pc.memory[vector * 4 + 0] = uint8_t(offset);
    pc.memory[vector * 4 + 1] = uint8_t(offset >> 8);
    pc.memory[vector * 4 + 2] = 0x00;
    pc.memory[vector * 4 + 3] = 0xF0;
  }
  // The high memory area holds whatever was there: here a pattern that no
  // vector table looks like.
  for (uint32_t i = kFirstMegabyte; i < kMemorySize; ++i) {
    pc.memory[i] = uint8_t(0xA5 ^ (i * 7));
  }
  SetCommandTail(pc, "");
  // An empty keyboard buffer, where the BIOS puts it.
  SetWord(pc, kKeyboardHeadAddress, kKeyboardBufferStart);
  SetWord(pc, kKeyboardTailAddress, kKeyboardBufferStart);
  SetWord(pc, 0x480, kKeyboardBufferStart);
  SetWord(pc, 0x482, kKeyboardBufferEnd);
  ConnectBoard(pc.board, pc.kbc, pc.port92);
}

std::string PortAccessText(const PortAccess& access) {
  char text[24];
  std::snprintf(text, sizeof text, "%s %02Xh=%02Xh", access.write ? "out" : "in",
                unsigned(access.port), unsigned(access.value));
  return text;
}

const char* BusMasterName(BusMaster by) {
  return by == BusMaster::Bios ? "bios" : by == BusMaster::Driver ? "xms" : "program";
}

bool A20Line(const Pc& pc) { return pc.board.a20; }

// An 8086 has no 21st address line: the wrap is its own arithmetic.
bool MemoryA20(const Pc& pc) {
  if (pc.processor.cpu == Cpu::I8086) return false;
  return V86Active(pc) ? pc.v86.a20 : pc.board.memory_a20;
}

bool A20Seen(const Pc& pc) { return V86Active(pc) ? pc.v86.a20 : pc.board.a20; }

Processor ProcessorSeen(const Pc& pc) {
  Processor processor = pc.processor;
  if (V86Active(pc)) processor.v86 = true;
  return processor;
}

uint32_t PhysicalAddress(const Pc& pc, uint16_t segment, uint16_t offset) {
  return PhysicalAddress(pc, Linear(segment, offset));
}

uint8_t ReadByte(const Pc& pc, uint16_t segment, uint16_t offset) {
  return pc.memory[PhysicalAddress(pc, segment, offset)];
}

void ProgramMemoryRead(Pc& pc, uint32_t linear, uint32_t bytes) {
  if (linear == 0) NoteWrapTestRead(pc.board);
  bool tick = linear < kTickCountAddress + kTickCountBytes &&
              linear + bytes > kTickCountAddress;
  AdvanceTime(pc, tick ? pc.costs.tick_read_ns : pc.costs.memory_byte_ns * bytes);
}

uint8_t DevicePortRead(Pc& pc, uint16_t port) {
  if (port == kKbcDataPort || port == kKbcStatusPort) return KbcRead(pc.kbc, pc.board, port);
  if (port == kPort92) return Port92Read(pc.port92, pc.board);
  return 0xFF;  // nothing decodes the port: the bus floats high
}

void DevicePortWrite(Pc& pc, uint16_t port, uint8_t value) {
  if (port == kKbcDataPort || port == kKbcStatusPort) {
    KbcWrite(pc.kbc, pc.board, port, value);
  } else if (port == kPort92) {
    Port92Write(pc.port92, pc.board, value);
  }
}


uint8_t ReadPort(Pc& pc, uint16_t port, BusMaster by) {
  if (by == BusMaster::Program) AdvanceTime(pc, pc.costs.port_ns);
  uint8_t value = V86Traps(pc, port) ? V86PortRead(pc, port) : DevicePortRead(pc, port);
  Record(pc, by, {false, port, value});
  DeliverMadeKeys(pc);
  return value;
}

void StoreKey(Pc& pc, uint16_t key) {
  uint16_t tail = Word(pc, kKeyboardTailAddress);
  if (NextSlot(tail) == Word(pc, kKeyboardHeadAddress)) return;  // full: the BIOS beeps
  SetWord(pc, 0x400 + tail, key);
  SetWord(pc, kKeyboardTailAddress, NextSlot(tail));
}

std::vector<uint16_t> BufferedKeys(const Pc& pc) {
  std::vector<uint16_t> keys;
  uint16_t at = Word(pc, kKeyboardHeadAddress);
  uint16_t tail = Word(pc, kKeyboardTailAddress);
  for (int i = 0; at != tail && i < 16; ++i) {
    keys.push_back(Word(pc, 0x400 + at));
    at = NextSlot(at);
  }
  return keys;
}

void WritePort(Pc& pc, uint16_t port, uint8_t value, BusMaster by) {
  if (by == BusMaster::Program) AdvanceTime(pc, pc.costs.port_ns);
  Record(pc, by, {true, port, value});
  if (V86Traps(pc, port)) {
    V86PortWrite(pc, port, value);
  } else {
    DevicePortWrite(pc, port, value);
  }
  DeliverMadeKeys(pc);
}

void StopIfReset(const Pc& pc) {
  if (ResetPulled(pc.board)) RaiseFault("processor reset by " + pc.board.resets.front());
}

void AdvanceTime(Pc& pc, uint64_t ns) {
  pc.clock.now_ns += ns;
  while (pc.clock.now_ns >= pc.clock.next_tick_ns) {
    pc.clock.next_tick_ns += kTickPeriodNs;
    pc.clock.irq0_pending = true;
    if (pc.interrupts_enabled) ServeTimerInterrupt(pc);
  }
}

// The flag takes effect before the instruction's time passes: a tick in
// the 50 ns after a CLI waits, one after an STI is served.
void SetInterruptFlag(Pc& pc, bool enabled) {
  pc.interrupts_enabled = enabled;
  AdvanceTime(pc, pc.costs.interrupt_flag_ns);
  LoadInterruptFlagUntimed(pc, enabled);
}

void LoadInterruptFlagUntimed(Pc& pc, bool enabled) {
  pc.interrupts_enabled = enabled;
  if (enabled && pc.clock.irq0_pending) ServeTimerInterrupt(pc);
}

void Halt(Pc& pc) {
  // HLT with interrupts off waits for an interrupt that cannot come.
  if (!pc.interrupts_enabled) RaiseFault("halt with interrupts off");
  ++pc.clock.halts;
  if (pc.clock.irq0_pending) {
    ServeTimerInterrupt(pc);
    return;
  }
  AdvanceTime(pc, pc.clock.next_tick_ns - pc.clock.now_ns);
}

uint32_t TickCount(const Pc& pc) {
  uint32_t ticks;
  std::memcpy(&ticks, &pc.memory[kTickCountAddress], kTickCountBytes);
  return ticks;
}

void SetTickCount(Pc& pc, uint32_t ticks) {
  std::memcpy(&pc.memory[kTickCountAddress], &ticks, kTickCountBytes);
}

void SetRawCommandTail(Pc& pc, uint8_t length_byte, const std::string& bytes) {
  uint32_t base = uint32_t(pc.psp_segment) * 16 + 0x80;
  std::memset(&pc.memory[base], 0, 128);
  pc.memory[base] = length_byte;
  for (size_t i = 0; i < bytes.size() && i < 127; ++i) {
    pc.memory[base + 1 + i] = uint8_t(bytes[i]);
  }
}

void SetCommandTail(Pc& pc, const std::string& text) {
  std::string tail = text.substr(0, 126);
  SetRawCommandTail(pc, uint8_t(tail.size()), tail + "\r");
}

void SetCommandLine(Pc& pc, const std::vector<std::string>& words) {
  std::string tail;
  for (const std::string& word : words) tail += " " + word;
  SetCommandTail(pc, tail);
}

const uint8_t* CommandTailBytes(const Pc& pc) {
  return &pc.memory[uint32_t(pc.psp_segment) * 16 + 0x80];
}

uint16_t ConsoleWriteBytes(Pc& pc, uint16_t handle, const char* data,
                           uint16_t length, uint16_t* written) {
  // The programs write a few KiB at most: more is a run that lost its way
  // and repeats itself, stopped before it fills the disk.
  constexpr size_t kFloodBytes = 0x10000;
  AdvanceTime(pc, pc.costs.console_write_ns);
  if (pc.console.out.bytes.size() + pc.console.err.bytes.size() + length > kFloodBytes) {
    RaiseFault("output flood: more than 65536 bytes written to the console");
  }
  ConsoleStream* stream = handle == 1   ? &pc.console.out
                          : handle == 2 ? &pc.console.err
                                        : nullptr;
  if (stream == nullptr) return kDosErrorInvalidHandle;
  if (stream->fail_code != 0) return stream->fail_code;
  uint16_t accepted = length;
  if (stream->capacity >= 0) {
    long room = stream->capacity - long(stream->bytes.size());
    if (room < 0) room = 0;
    if (room < long(accepted)) accepted = uint16_t(room);
  }
  stream->bytes.append(data, accepted);
  if (accepted > 0) {
    pc.console.writes.push_back({uint8_t(handle), std::string(data, accepted), A20Seen(pc), pc.trace.size()});
  }
  *written = accepted;
  return 0;
}

}  // namespace sim
