#include "keyboard_controller.h"

#include "board.h"

namespace sim {

namespace {

uint32_t Delay(const Kbc& kbc) {
  return kbc.mode == KbcMode::Slow ? kbc.slow_reads : 0;
}

void Answer(Kbc& kbc, uint8_t byte) {
  if (kbc.mode == KbcMode::Silent || kbc.mode == KbcMode::StuckOutput) return;
  if (kbc.answers.empty()) kbc.answer_reads = 0;
  kbc.answers.push_back(byte);
}

// The output port's pins are wires on the board: bit 1 into the A20 gate,
// bit 0 the reset line, which a 0 pulls (the processor is held in reset).
void WriteOutputPort(Kbc& kbc, Board& board, uint8_t value) {
  kbc.output_port = value;
  DriveA20(board, A20Input::Kbc, KbcDrivesA20(kbc));
  if ((value & kKbcOutReset) == 0) PullReset(board, "8042 output port bit 0");
}

// D0h's answer: the output port, its A20 bit as the board reads it back.
uint8_t ReadOutputPort(const Kbc& kbc, const Board& board) {
  uint8_t others = kbc.output_port & uint8_t(~kKbcOutA20);
  return ReadBackA20(board, KbcDrivesA20(kbc)) ? others | kKbcOutA20 : others;
}

void Execute(Kbc& kbc, Board& board, bool is_command, uint8_t byte) {
  if (is_command) {
    // A new command drops one that still waited for its parameter.
    kbc.awaiting_parameter = 0;
    switch (byte) {
      case kKbcCmdReadCommandByte: Answer(kbc, kbc.command_byte); break;
      case kKbcCmdWriteCommandByte: kbc.awaiting_parameter = byte; break;
      case kKbcCmdWriteOutputPort:
        if (!kbc.ignores_d1) kbc.awaiting_parameter = byte;
        break;
      case kKbcCmdReadOutputPort: Answer(kbc, ReadOutputPort(kbc, board)); break;
      default: break;  // commands nothing here needs are ignored
    }
    return;
  }
  uint8_t command = kbc.awaiting_parameter;
  kbc.awaiting_parameter = 0;
  if (command == kKbcCmdWriteCommandByte) {
    kbc.command_byte = byte;
  } else if (command == kKbcCmdWriteOutputPort) {
    WriteOutputPort(kbc, board, byte);
  }
  // Any other byte goes to the keyboard, which this model does not answer.
}

// Does what the controller's time allows: takes the byte in the input
// buffer, then moves the first waiting answer into an empty output buffer.
void Settle(Kbc& kbc, Board& board) {
  if (kbc.input_full && kbc.mode != KbcMode::StuckInput &&
      kbc.input_reads >= Delay(kbc)) {
    kbc.input_full = false;
    Execute(kbc, board, kbc.input_is_command, kbc.input);
  }
  if (!kbc.output_full && !kbc.answers.empty() && kbc.answer_reads >= Delay(kbc)) {
    kbc.data = kbc.answers.front();
    kbc.answers.pop_front();
    kbc.output_full = true;
    kbc.answer_reads = 0;
    if (kbc.answers_make_keys) kbc.made_keys.push_back(kbc.data);
  }
}

uint8_t Status(const Kbc& kbc) {
  uint8_t status = kKbcStatusUnlocked;
  if (kbc.output_full || kbc.mode == KbcMode::StuckOutput) status |= kKbcStatusOutputFull;
  if (kbc.input_full || kbc.mode == KbcMode::StuckInput) status |= kKbcStatusInputFull;
  if (kbc.command_byte & kKbcCommandByteSystemFlag) status |= kKbcStatusSystemFlag;
  if (kbc.last_write_command) status |= kKbcStatusCommand;
  return status;
}

uint8_t ReadStatus(Kbc& kbc, Board& board) {
  // One status read is one step of the controller's clock: first for the
  // byte it has to take, then for the answer it has to place.
  if (kbc.input_full) {
    ++kbc.input_reads;
  } else if (!kbc.output_full && !kbc.answers.empty()) {
    ++kbc.answer_reads;
  }
  // A slow controller may take a reset byte during this read: the read
  // itself still happens, and the processor stops after it.
  Settle(kbc, board);
  return Status(kbc);
}

// The register keeps its byte: a read with nothing new gives the last one.
uint8_t ReadData(Kbc& kbc, Board& board) {
  uint8_t value = kbc.data;
  if (kbc.mode != KbcMode::StuckOutput) kbc.output_full = false;
  Settle(kbc, board);
  return value;
}

}  // namespace

bool KbcDrivesA20(const Kbc& kbc) {
  return kbc.mode != KbcMode::Absent && (kbc.output_port & kKbcOutA20) != 0;
}

// The data lines float high where nothing decodes the port.
constexpr uint8_t kUndecoded = 0xFF;

uint8_t KbcRead(Kbc& kbc, Board& board, uint16_t port) {
  if (kbc.mode == KbcMode::Absent) return kUndecoded;
  return port == kKbcDataPort ? ReadData(kbc, board) : ReadStatus(kbc, board);
}

// A byte written while the last one is still in the input buffer replaces
// it: the controller never sees the earlier one.
void KbcWrite(Kbc& kbc, Board& board, uint16_t port, uint8_t value) {
  if (kbc.mode == KbcMode::Absent) return;
  kbc.input = value;
  kbc.input_is_command = port == kKbcStatusPort;
  kbc.input_full = true;
  kbc.input_reads = 0;
  kbc.last_write_command = port == kKbcStatusPort;
  Settle(kbc, board);
}

}  // namespace sim
