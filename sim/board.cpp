#include "board.h"

#include "keyboard_controller.h"
#include "port92.h"

namespace sim {

namespace {

// The memory follows the line, unless it never wraps.
void MemoryFollows(Board& board) { board.memory_a20 = board.a20 || !board.wraps; }

// A slow gate starts its count again at every change of the line.
void SetLine(Board& board, bool line) {
  if (line == board.a20) return;
  board.a20 = line;
  board.settle_left = board.settle_tests;
  if (board.settle_tests == 0) MemoryFollows(board);
}

}  // namespace

void DriveA20(Board& board, A20Input input, bool level) {
  (input == A20Input::Kbc ? board.kbc_a20 : board.port92_a20) = level;
  // An OR gate: either input enables the line. The latching boards take
  // the line from the write just made; without a gate the bit drives nothing.
  switch (board.gates) {
    case A20Gates::Or: SetLine(board, board.kbc_a20 || board.port92_a20); break;
    case A20Gates::LastWrite:
    case A20Gates::OneLatch: SetLine(board, level); break;
    case A20Gates::None:
    case A20Gates::LockedOn:
    case A20Gates::LockedOff: break;
  }
}

bool ReadBackA20(const Board& board, bool own_bit) {
  switch (board.gates) {
    case A20Gates::OneLatch:
    case A20Gates::LockedOn:
    case A20Gates::LockedOff: return board.a20;
    case A20Gates::Or:
    case A20Gates::LastWrite:
    case A20Gates::None: return own_bit;
  }
  return own_bit;
}

void NoteWrapTestRead(Board& board) {
  if (board.memory_a20 == (board.a20 || !board.wraps)) return;
  if (board.settle_left > 0) {
    --board.settle_left;
    return;
  }
  MemoryFollows(board);
}

void SettleNow(Board& board) {
  MemoryFollows(board);
  board.settle_left = 0;
}

void PullReset(Board& board, const char* source) { board.resets.push_back(source); }

bool ResetPulled(const Board& board) { return !board.resets.empty(); }

void ConnectBoard(Board& board, const Kbc& kbc, const Port92& port92) {
  board.kbc_a20 = KbcDrivesA20(kbc);
  board.port92_a20 = Port92DrivesA20(port92);
  switch (board.gates) {
    case A20Gates::None:
    case A20Gates::LockedOn: board.a20 = true; break;
    case A20Gates::LockedOff: board.a20 = false; break;
    case A20Gates::Or:
    case A20Gates::LastWrite:
    case A20Gates::OneLatch: board.a20 = board.kbc_a20 || board.port92_a20; break;
  }
  MemoryFollows(board);
  board.settle_left = 0;
}

}  // namespace sim
