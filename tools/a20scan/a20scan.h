// A20SCAN's own operations, declared so that the host tests can run them
// one by one over the simulated PC. The program is A20ScanMain.
#pragma once

#include <stdint.h>

namespace a20scan {

// After a switch the memory wrap is tested up to this many times before
// the direction counts as failed. Most gates show at the first test; an
// 8042 takes its D1h parameter a moment after the write, and some chipsets
// let the line follow later still. A test is two 256-byte copies and a
// comparison: 1000 of them are a fraction of a second on a 386, and far
// below anything a person notices on a later machine.
constexpr uint16_t kSettleTests = 1000;

// The exit code: this base plus one bit per method that works. The base
// lies above every DOS error code (the output-error exits use those, and
// 255), so a batch file can tell a result from a failed run: ERRORLEVEL
// 192 to 207 is a result, anything else is not.
constexpr uint8_t kExitBase = 0xC0;
constexpr uint8_t kWorksBios = 0x01;
constexpr uint8_t kWorksKbc = 0x02;
constexpr uint8_t kWorksPort92 = 0x04;
constexpr uint8_t kWorksXms = 0x08;

// What one direction of a method did.
enum class Step : uint8_t {
  NotRun,
  Settled,     // the memory wrap showed the wanted state after `tests`
  NoChange,    // not after kSettleTests tests
  CallFailed,  // the switch call itself reported a failure (`code`)
  NoAnswer,    // the BIOS call came back with AX unchanged
};

struct Direction {
  bool on;  // the state this direction switches to
  Step step;
  uint16_t tests;
  uint8_t code;
};

enum class Outcome : uint8_t {
  Works,
  OnOnly,
  OffOnly,
  NoEffect,
  NotSupported,
};

// Where a method left the line once it was done with it.
enum class Restore : uint8_t {
  Back,        // at its entry state, by the method itself
  ByGates,     // put back by writing both gates' entry bits
  Failed,      // still away from its entry state
};

struct MethodResult {
  Outcome outcome;
  Direction away;  // to the opposite of the entry state
  Direction back;  // to the entry state again
  Restore restore;
  // Why it is not supported: the BIOS's answer to the first call is in
  // `away`; port 92h and the XMS driver have a reason of their own.
  bool port92_absent;  // the port reads FFh, as an undecoded port does
  bool no_driver;
};

// The sources as read on entry.
struct Sources {
  bool driver;        // an XMS driver answered the installation check
  bool xms_failed;    // function 07h reported an error (xms_error)
  uint8_t xms_error;
  bool xms;
  bool real;
  bool at;
  bool ps2;
  bool bios_status_known;  // 2402h answered
  bool bios_status;
  bool bios_support_known;  // 2403h answered
  uint16_t bios_support;
};

// Reads every source in the order the screen shows them.
void ReadSources(Sources& sources);

// Each switches the line away from `entry` and back and confirms both
// directions with the memory wrap; none writes to the console.
void TryBios(bool entry, MethodResult& result);
void TryKbc(bool entry, MethodResult& result);
void TryPort92(bool entry, MethodResult& result);
void TryXms(bool entry, bool driver, MethodResult& result);

// Tests the memory wrap up to kSettleTests times for the state `on`.
void Confirm(bool on, Direction& direction);

// After every method: puts the 8042 output port bit and the port 92h bit
// back to what the sources read on entry, where they differ. When the
// method left the line away from its entry state, confirms that this put
// it back (restore ByGates) or not (Failed).
void RestoreGates(const Sources& entry, MethodResult& result);

}  // namespace a20scan
