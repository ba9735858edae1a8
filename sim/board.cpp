#include "board.h"

#include "pc.h"

namespace sim {

namespace {

// The gate is an OR: either input enables the line.
void UpdateGate(Pc& pc) {
  Board& board = pc.board;
  bool line = board.kbc_a20 || board.port92_a20;
  if (line == board.a20) return;
  board.a20 = line;
  if (board.a20_changed) board.a20_changed(line);
}

}  // namespace

void DriveA20(Pc& pc, A20Input input, bool level) {
  (input == A20Input::Kbc ? pc.board.kbc_a20 : pc.board.port92_a20) = level;
  UpdateGate(pc);
}

void PullReset(Pc& pc, const char* source) { pc.board.resets.push_back(source); }

bool ResetPulled(const Pc& pc) { return !pc.board.resets.empty(); }

void ConnectBoard(Pc& pc) {
  Board& board = pc.board;
  board.kbc_a20 = KbcDrivesA20(pc.kbc);
  board.port92_a20 = Port92DrivesA20(pc.port92);
  board.a20 = board.kbc_a20 || board.port92_a20;
}

}  // namespace sim
