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

// The gate is an OR: either input enables the line. A slow gate starts
// its count again at every change.
void UpdateGate(Pc& pc) {
  Board& board = pc.board;
  bool line = board.kbc_a20 || board.port92_a20;
  if (line == board.a20) return;
  board.a20 = line;
  board.settle_left = board.settle_tests;
  if (board.settle_tests == 0) MemoryFollowsGate(pc);
}

}  // namespace

void DriveA20(Pc& pc, A20Input input, bool level) {
  (input == A20Input::Kbc ? pc.board.kbc_a20 : pc.board.port92_a20) = level;
  UpdateGate(pc);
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
  board.a20 = board.kbc_a20 || board.port92_a20;
  board.memory_a20 = board.a20;
  board.settle_left = 0;
}

}  // namespace sim
