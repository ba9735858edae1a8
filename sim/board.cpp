#include "board.h"

#include "pc.h"

namespace sim {

namespace {

void SetLine(Board& board, bool line) {
  board.tests_pending = 0;
  if (line == board.a20) return;
  board.a20 = line;
  if (board.a20_changed) board.a20_changed(line);
}

// The gate is an OR: either input enables the line. A gate that settles
// makes memory wait for its wrap tests; one that goes back before then
// never moved the line.
void UpdateGate(Pc& pc) {
  Board& board = pc.board;
  bool gate = board.kbc_a20 || board.port92_a20;
  if (gate == board.gate) return;
  board.gate = gate;
  if (gate == board.a20 || board.settle_tests == 0) return SetLine(board, gate);
  board.tests_pending = board.settle_tests;
}

}  // namespace

void DriveA20(Pc& pc, A20Input input, bool level) {
  (input == A20Input::Kbc ? pc.board.kbc_a20 : pc.board.port92_a20) = level;
  UpdateGate(pc);
}

void WrapTestRead(Pc& pc) {
  Board& board = pc.board;
  if (board.tests_pending > 0 && --board.tests_pending == 0) SetLine(board, board.gate);
}

void PullReset(Pc& pc, const char* source) { pc.board.resets.push_back(source); }

bool ResetPulled(const Pc& pc) { return !pc.board.resets.empty(); }

void ConnectBoard(Pc& pc) {
  Board& board = pc.board;
  board.kbc_a20 = KbcDrivesA20(pc.kbc);
  board.port92_a20 = Port92DrivesA20(pc.port92);
  board.gate = board.kbc_a20 || board.port92_a20;
  board.a20 = board.gate;
  board.tests_pending = 0;
}

}  // namespace sim
