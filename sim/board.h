// The board of the simulated PC: the wires between the devices and the
// processor, each device driving its output lines into the board record.
//
// The 8042's output port bit 1 and port 92h's bit 1 each drive an input of
// the A20 gate; the gate ORs them, as the chipsets of real PCs do, and its
// output is the 21st address line that memory sees. Emulators differ here,
// and the board can be wired as they are (--a20-gates): QEMU's line follows
// whichever of the two was written last while each device reads back its
// own bit (last-write); Bochs keeps one latch behind both, which either
// device's write sets and both read back (one-latch); v86 has no gate at
// all: the line is fixed on and the two bits are plain latches that read
// back what was written and gate nothing (none). Either device can also
// pull the processor's reset line.
// A device never looks at another device: its handlers take its own record
// and the board, drive its outputs into the board and read back what the
// board wires to them. Nobody is told when the line changes: the memory
// (PhysicalAddress here, the rig's memory map) looks at the line the board
// drives at every access.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct Kbc;
struct Port92;

// The inputs of the A20 gate.
enum class A20Input : uint8_t { Kbc, Port92 };

// How the gate makes the line from its inputs.
enum class A20Gates : uint8_t {
  Or,         // either input enables the line (real PCs)
  LastWrite,  // every write of either device sets the line from its bit (QEMU)
  OneLatch,   // the same, and both devices read the line back as their bit (Bochs)
  None,       // no gate: the line is always on, the bits gate nothing (v86)
  LockedOn,   // the line stays on and both devices read it back (DOSBox-X a20=on)
  LockedOff,  // the line stays off and both devices read it back (DOSBox-X a20=off)
};

struct Board {
  A20Gates gates = A20Gates::Or;
  bool kbc_a20 = false;     // the 8042's output port bit 1
  bool port92_a20 = false;  // port 92h bit 1
  bool a20 = false;         // the gate's output: the A20 line of the address bus

  // The memory behind the gate. It follows the gate's output at once, or,
  // on a board whose gate settles slowly, only after settle_tests wrap
  // tests (each begins with a read of 0000:0000) have still seen the old
  // state. The devices, the XMS driver and the BIOS see the gate itself.
  uint32_t settle_tests = 0;
  // False on a board whose memory never wraps, whatever the gate says
  // (DOSBox-X a20=on_fake: the bits and the line switch, the memory not).
  bool wraps = true;
  bool memory_a20 = false;   // what a read above 1 MB reaches
  uint32_t settle_left = 0;  // reads of 0000:0000 until memory_a20 follows

  // Every pull of the reset line, by the device that pulled it ("8042
  // output port bit 0", "port 92h bit 0"). The processor side stops the run
  // at the first; the board only records.
  std::vector<std::string> resets;
};

// A device drives one input of the A20 gate: at every write of its
// register, whether or not the bit changes (on a last-write or one-latch
// board such a write takes the line back from the other device).
void DriveA20(Board& board, A20Input input, bool level);

// What a device reads back as its A20 bit, given the bit its own register
// holds: that bit, or on a one-latch or locked board the line itself.
bool ReadBackA20(const Board& board, bool own_bit);

// A device pulls the processor's reset line.
void PullReset(Board& board, const char* source);

// True once a device has pulled the reset line: the processor has stopped.
bool ResetPulled(const Board& board);

// A read of 0000:0000, the first byte of a wrap test: one step of a gate
// that settles slowly.
void NoteWrapTestRead(Board& board);

// Time enough for a slow gate to reach the memory, as the rest of a boot
// gives it after DOS has switched the line: the memory follows at once.
void SettleNow(Board& board);

// Power-on: the board takes each device's outputs as the machine
// description left them, without telling anyone (nothing is running yet).
// The line starts as the OR of the two on every gated board, as if the BIOS
// had written the enabling device last; a board without a gate starts on.
void ConnectBoard(Board& board, const Kbc& kbc, const Port92& port92);

}  // namespace sim
