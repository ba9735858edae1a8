// The simulated PC: memory behind the A20 gate, port 92h, the 8042, the BIOS
// clock, the interrupt flag, the DOS console, an XMS driver and the BIOS's
// A20 service (INT 15h 2400h-2403h). Each device is a small state record
// with read and write handlers; the A20 gate and the reset line are
// explicit wires a test can watch.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "bios_a20_service.h"
#include "bios_clock.h"
#include "board.h"
#include "dos_kernel.h"
#include "keyboard_controller.h"
#include "pc_hardware.h"
#include "port92.h"
#include "processor.h"
#include "v86_manager.h"
#include "xms_driver.h"

namespace sim {

// 1 MiB plus the high memory area: FFFF:FFFF is physical 10FFEFh.
constexpr uint32_t kMemorySize = kFirstMegabyte + 0x10000;
using ::kTickCountAddress;  // the BIOS tick count (lib/bios_clock.h)
using ::kTickCountBytes;
// The BIOS keyboard buffer: the head (next key to read) and the tail (where
// the next key goes) are offsets in segment 0040h into the ring of sixteen
// words at 001Eh-003Dh; head equal to tail is an empty buffer.
constexpr uint32_t kKeyboardHeadAddress = 0x41A;  // 0040:001Ah
constexpr uint32_t kKeyboardTailAddress = 0x41C;  // 0040:001Ch
constexpr uint16_t kKeyboardBufferStart = 0x001E;
constexpr uint16_t kKeyboardBufferEnd = 0x003E;
constexpr uint32_t kMidnightFlagAddress = 0x470;
using ::kTicksPerDay;  // the BIOS clock's day (lib/bios_clock.h)
// The PIT runs at 1193181.67 Hz and the BIOS counts every 65536th cycle.
constexpr uint64_t kTickPeriodNs = 54925493;

struct PortAccess {
  bool write;
  uint16_t port;
  uint8_t value;
  bool operator==(const PortAccess& other) const {
    return write == other.write && port == other.port && value == other.value;
  }
};

// "in 92h=C8h", "out 64h=D1h": one access as traces and tests write it.
std::string PortAccessText(const PortAccess& access);

// Who made a bus cycle. The program's accesses cost a bus cycle of virtual
// time each and go to pc.trace; the code below the program, the XMS
// driver's and the BIOS's own (switching A20), goes to pc.driver_trace, and
// its time is part of the call's cost.
enum class BusMaster { Program, Driver, Bios };

// "xms" or "bios": how the trace file marks code below the program.
const char* BusMasterName(BusMaster by);

// A port access of the code below the program, after `position` accesses
// of the program.
struct DriverPortAccess {
  size_t position;
  PortAccess access;
  BusMaster by;
};

// One DOS output handle. fail_code makes every write fail with that DOS
// error; capacity limits the bytes the handle takes, after which writes
// come back short, as on a full disk.
struct ConsoleStream {
  std::string bytes;
  uint16_t fail_code = 0;
  long capacity = -1;
};

struct ConsoleWrite {
  uint8_t handle;
  std::string bytes;
  bool a20;  // the A20 line when DOS took the write
  size_t ports_before;  // the program's port accesses (trace) made before it
};

struct Console {
  ConsoleStream out;
  ConsoleStream err;
  std::vector<ConsoleWrite> writes;  // both streams, in order
};

// Virtual time. Every operation costs a little; the timer interrupt fires
// once a tick period and, when interrupts are on, the BIOS handler counts it.
// With interrupts off one request stays pending, as in the 8259.
struct Clock {
  uint64_t now_ns = 0;
  uint64_t next_tick_ns = kTickPeriodNs;
  bool irq0_pending = false;
  uint64_t interrupts_served = 0;
  uint64_t halts = 0;  // HLT instructions executed
};

// What each machine operation costs in virtual time.
struct Costs {
  uint64_t port_ns = 1000;         // one ISA bus cycle
  uint64_t memory_byte_ns = 20;
  uint64_t tick_read_ns = 100;
  uint64_t console_write_ns = 20000;
  uint64_t interrupt_flag_ns = 50;
};

struct Pc {
  std::vector<uint8_t> memory = std::vector<uint8_t>(kMemorySize, 0);
  Processor processor;  // the generation, its address bus and the PE bit (processor.h)
  bool interrupts_enabled = true;
  Port92 port92;
  Kbc kbc;
  XmsDriver xms;  // behind INT 2Fh and its entry point (xms_driver.h)
  BiosA20 bios_a20;  // the BIOS A20 service behind INT 15h (bios_a20_service.h)
  Clock clock;
  Costs costs;
  Console console;
  Board board;  // the A20 gate and the reset line (board.h)
  DosKernel dos;  // DOS's own code around INT 21h (dos_kernel.h)
  V86Manager v86;  // a memory manager running DOS in V86 mode (v86_manager.h)
  // The program's port accesses, all of them; the driver's own, the first
  // kDriverTraceLimit of them, and how many it made in all.
  std::vector<PortAccess> trace;
  static constexpr size_t kDriverTraceLimit = 65536;
  std::vector<DriverPortAccess> driver_trace;
  uint64_t driver_port_accesses = 0;
  // DOS, its drivers and the XMS driver sit below the program; the PSP
  // segment is where DOS would load a program after them.
  uint16_t psp_segment = 0x1000;
  // The program's memory block from its PSP, in paragraphs, as DOS gave it
  // (the .EXE header's allocation); 0 while no .EXE says: then the block
  // is all conventional memory above the PSP, what DOS gives a header that
  // asks for the most.
  uint32_t program_paragraphs = 0;
};

// A run stopped by something a real PC would punish (a reset, a halt that
// can never end, a call into nowhere).
struct Fault : std::runtime_error {
  using std::runtime_error::runtime_error;
};
[[noreturn]] void RaiseFault(const std::string& what);

// A PC as it stands after boot: IVT and BIOS data filled in, A20 off, the
// tick count at 0, an empty command tail, the board connected.
void ResetPc(Pc& pc);

// The A20 line as the board's gate drives it (board.h): the 8042 output
// port bit 1 OR port 92h bit 1; on a latching board the last one written;
// always on without a gate; as named on a locked board.
bool A20Line(const Pc& pc);
// The line the memory follows: the gate's, unless a slow gate has not
// settled yet (board.h); under a V86 manager its emulated bit, as its page
// tables map the 64 KiB above 1 MB; never on an 8086, which has no 21st
// address line. Addresses above 1 MB go by this one.
bool MemoryA20(const Pc& pc);
// The line as code on the PC finds it (a driver's or the BIOS's look at
// the gate): the gate's output, or under a V86 manager its emulated bit.
bool A20Seen(const Pc& pc);
// The processor as a program finds it: under a V86 manager a V86 task,
// whose SMSW shows the PE bit.
Processor ProcessorSeen(const Pc& pc);
uint32_t PhysicalAddress(const Pc& pc, uint16_t segment, uint16_t offset);
uint8_t ReadByte(const Pc& pc, uint16_t segment, uint16_t offset);

// The physical address of a linear one: itself with A20 on, its low 20
// bits with A20 off (the wrap). Inline: the rig asks it for every byte a
// program reads or writes above 1 MiB.
inline uint32_t PhysicalAddress(const Pc& pc, uint32_t linear) {
  return MemoryA20(pc) ? linear : (linear & kA20OffMask);
}

// One load of the program's from memory below the A20 gate, of bytes bytes
// at a linear address: what it does to the machine before the bytes are
// read, the same in both builds (the host build's memory services, the
// rig's memory hook). A load that begins at 0000:0000 is a step of a wrap
// test, by which a slowly settling gate follows; a load of the BIOS tick
// count costs tick_read_ns, any other load memory_byte_ns a byte. Time
// passes before the load, so a tick that falls due is what it reads.
void ProgramMemoryRead(Pc& pc, uint32_t linear, uint32_t bytes);

// The BIOS's keyboard handler stores a key: the scan code as the word's
// high byte, at the tail of the buffer, unless the buffer is full.
void StoreKey(Pc& pc, uint16_t key);
// The keys in the buffer, from the head to the tail.
std::vector<uint16_t> BufferedKeys(const Pc& pc);

// One bus cycle to a port: the device that decodes it handles it, or under
// a V86 manager its trap of the port (v86_manager.h).
uint8_t ReadPort(Pc& pc, uint16_t port, BusMaster by = BusMaster::Program);
void WritePort(Pc& pc, uint16_t port, uint8_t value, BusMaster by = BusMaster::Program);
// The device behind a port itself, with no trap, no time and no trace.
uint8_t DevicePortRead(Pc& pc, uint16_t port);
void DevicePortWrite(Pc& pc, uint16_t port, uint8_t value);

// The processor's side of the reset line: once a device has pulled it, the
// processor runs no further and the run ends with the reset as its fault.
void StopIfReset(const Pc& pc);

void AdvanceTime(Pc& pc, uint64_t ns);
void SetInterruptFlag(Pc& pc, bool enabled);
// The flag as INT and IRET load it, inside an instruction whose own time
// covers it: no time of its own (the host build's calls through the
// vector table cost the handler's time alone). A timer interrupt that
// waited is served as the flag comes on.
void LoadInterruptFlagUntimed(Pc& pc, bool enabled);
void Halt(Pc& pc);
uint32_t TickCount(const Pc& pc);
void SetTickCount(Pc& pc, uint32_t ticks);

// The command tail in the PSP: a length byte, the text, 0Dh.
void SetCommandTail(Pc& pc, const std::string& text);
void SetRawCommandTail(Pc& pc, uint8_t length_byte, const std::string& bytes);
// The tail COMMAND.COM builds from words: a blank before each.
void SetCommandLine(Pc& pc, const std::vector<std::string>& words);
const uint8_t* CommandTailBytes(const Pc& pc);

// DOS's error code for a handle that is not open: the console has 1 and 2.
constexpr uint16_t kDosErrorInvalidHandle = 6;

// DOS INT 21h function 40h on the console streams (BX the handle): 0, or
// the DOS error code.
uint16_t ConsoleWriteBytes(Pc& pc, uint16_t handle, const char* data,
                           uint16_t length, uint16_t* written);

}  // namespace sim
