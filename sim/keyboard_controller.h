// The 8042 keyboard controller of the simulated PC: status register, input
// and output buffers, command byte and output port, with commands 20h, 60h,
// D0h and D1h. The output port drives two wires into the board (board.h):
// bit 1 an input of the A20 gate, bit 0 the processor reset line, which a
// write of 0 pulls.
//
// Time inside the controller is counted in status reads: that is the only
// clock a polling program gives it.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "pc_hardware.h"  // the ports, status bits, commands, output port wires

namespace sim {

struct Board;

enum class KbcMode {
  // Takes every byte at once and answers at once.
  Ready,
  // Takes each byte at the slow_reads-th status read after it was written,
  // and places each answer at the slow_reads-th status read after it took
  // the command (0: at once, as Ready).
  Slow,
  // A locked-up controller: status bit 1 stays 1 and no byte written is
  // ever taken, so no command or parameter takes effect.
  StuckInput,
  // Status bit 0 stays 1 and port 60h always gives the stuck byte (`data`);
  // commands and parameters still take effect, answers never get through.
  StuckOutput,
  // Takes every byte and carries out 60h and D1h, but never answers: the
  // output buffer never fills and port 60h gives the last byte it held.
  Silent,
  // No 8042 at all (a PC/XT): nothing decodes ports 60h and 64h, which
  // read FFh, writes go nowhere, and no output port drives the A20 gate.
  Absent,
};

struct Kbc {
  KbcMode mode = KbcMode::Ready;
  uint32_t slow_reads = 0;

  // The output port: bit 0 drives the processor reset line (0 = reset),
  // bit 1 the A20 gate. A running AT reads DDh with A20 off.
  uint8_t output_port = 0xDD;
  // As a BIOS leaves it: translation, system flag, keyboard interrupt on.
  uint8_t command_byte = 0x45;

  // Output buffer: `data` is the register behind port 60h; it keeps its
  // last byte after being read. Answers that find the buffer full wait in
  // `answers` until it has been read.
  bool output_full = false;
  uint8_t data = 0x00;
  std::deque<uint8_t> answers;
  uint32_t answer_reads = 0;  // status reads since the first answer waited

  // Input buffer: the last byte written, not yet taken.
  bool input_full = false;
  uint8_t input = 0x00;
  bool input_is_command = false;
  uint32_t input_reads = 0;  // status reads since it was written

  // Status bit 3: the last byte written went to port 64h.
  bool last_write_command = false;
  // A taken 60h or D1h waits for its parameter byte on port 60h (0: none).
  uint8_t awaiting_parameter = 0;
  // A controller that does not implement D1h: the command is dropped and
  // its parameter byte goes to the keyboard like any other data byte.
  bool ignores_d1 = false;

  // As DOSBox 0.74: every byte the controller places in its output buffer
  // raises IRQ 1 whatever the command byte says, and the BIOS's keyboard
  // handler takes it for a scan code and stores a key (an answer of 02h,
  // A20 on, is the "1" key). The keys wait in made_keys until the PC puts
  // them into the BIOS keyboard buffer (pc.h).
  bool answers_make_keys = false;
  std::vector<uint8_t> made_keys;
};

uint8_t KbcRead(Kbc& kbc, Board& board, uint16_t port);

// What the output port drives into the A20 gate.
bool KbcDrivesA20(const Kbc& kbc);
void KbcWrite(Kbc& kbc, Board& board, uint16_t port, uint8_t value);

}  // namespace sim
