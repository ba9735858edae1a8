#include "board.h"

#include "pc.h"

namespace sim {

namespace {

void MemoryFollowsGate(Pc& pc) {
  Board& board = pc.board;
  if (board.memory_a20 == board.a20) return;
  board.memory_a20 = board.a20;
  if (board.a20_changed) board.a20_changed(board.a20);
}

// A slow gate starts its count again at every change of the line.
void SetLine(Pc& pc, bool line) {
  Board& board = pc.board;
  if (line == board.a20) return;
  board.a20 = line;
  board.settle_left = board.settle_tests;
  if (board.settle_tests == 0) MemoryFollowsGate(pc);
}

}  // namespace

void DriveA20(Pc& pc, A20Input input, bool level) {
  Board& board = pc.board;
  (input == A20Input::Kbc ? board.kbc_a20 : board.port92_a20) = level;
  // An OR gate: either input enables the line. The latching boards take
  // the line from the write just made; without a gate the bit drives nothing.
  switch (board.gates) {
    case A20Gates::Or: SetLine(pc, board.kbc_a20 || board.port92_a20); break;
    case A20Gates::LastWrite:
    case A20Gates::OneLatch: SetLine(pc, level); break;
    case A20Gates::None: break;
  }
}

bool ReadBackA20(const Pc& pc, bool own_bit) {
  return pc.board.gates == A20Gates::OneLatch ? pc.board.a20 : own_bit;
}

void NoteWrapTestRead(Pc& pc) {
  Board& board = pc.board;
  if (board.memory_a20 == board.a20) return;
  if (board.settle_left > 0) {
    --board.settle_left;
    return;
  }
  MemoryFollowsGate(pc);
}

void PullReset(Pc& pc, const char* source) { pc.board.resets.push_back(source); }

bool ResetPulled(const Pc& pc) { return !pc.board.resets.empty(); }

void ConnectBoard(Pc& pc) {
  Board& board = pc.board;
  board.kbc_a20 = KbcDrivesA20(pc.kbc);
  board.port92_a20 = Port92DrivesA20(pc.port92);
  board.a20 = board.gates == A20Gates::None || board.kbc_a20 || board.port92_a20;
  board.memory_a20 = board.a20;
  board.settle_left = 0;
}

}  // namespace sim
