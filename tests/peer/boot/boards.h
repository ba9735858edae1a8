// The simulated PC wired as the emulators' boards (machine options), for
// every row booted on QEMU or Bochs: the loader's own (boot_peer_test.cpp,
// where the measurements behind them are written down) and FreeDOS's
// (tests/peer/freedos).
#pragma once

namespace boot {

// QEMU: the 8042 output port and port 92h are two latches and the line
// follows the one written last; SeaBIOS's 2402h answers port 92h's bit 1,
// not the line. A20 on at start as the BIOS leaves it, or both gates
// cleared by the loader.
inline constexpr char kQemuBoardOn[] =
    "--a20-gates=last-write --a20=on --port92-value=02 --bios-a20-status=port92";
inline constexpr char kQemuBoardOff[] =
    "--a20-gates=last-write --a20=off --port92-value=00 --bios-a20-status=port92";

// Bochs: one latch behind both gates.
inline constexpr char kBochsBoardOn[] = "--a20-gates=one-latch --a20=on --port92-value=02";
inline constexpr char kBochsBoardOff[] = "--a20-gates=one-latch --a20=off --port92-value=00";

}  // namespace boot
