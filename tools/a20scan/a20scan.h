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
const uint16_t kSettleTests = 1000;

// The exit code: this base plus one bit per method that works. The base
// lies above every DOS error code below 192, and an output error whose
// number falls into 192..207 ends with 255 instead (the console's result
// range), so a batch file can tell a result from a failed run: ERRORLEVEL
// 192 to 207 is a result, anything else is not.
const uint8_t kExitBase = 0xC0;
const uint8_t kExitLast = 0xCF;
const uint8_t kWorksBios = 0x01;
const uint8_t kWorksKbc = 0x02;
const uint8_t kWorksPort92 = 0x04;
const uint8_t kWorksXms = 0x08;

// Every label of the screen has this length, so that states and results
// start in one column, and the longest method line ("switches off only
// (off: 1000 tests, on: none of 1000)") still fits 75 columns.
const uint16_t kLabelLength = 22;

// Each enumeration sits in a namespace of its name, so that its values are
// named as Step::Settled in both compilers' dialect (no scoped enums).

// What one direction of a method did.
namespace Step {
enum Value {
  NotRun,
  Settled,     // the memory wrap showed the wanted state after `tests`
  NoChange,    // not after kSettleTests tests
  CallFailed,  // the switch call itself reported a failure (`code`)
  NoAnswer     // the BIOS call came back with AX unchanged
};
}  // namespace Step

struct Direction {
  bool on;  // the state this direction switches to
  Step::Value step;
  uint16_t tests;
  uint8_t code;
};

namespace Outcome {
enum Value {
  Works,
  OnOnly,
  OffOnly,
  NoEffect,
  Fails,         // the BIOS answers 2402h or 2403h, but its switch call fails
  NotSupported
};
}  // namespace Outcome

// Where a method left the line once it was done with it.
namespace Restore {
enum Value {
  Back,        // at its entry state, by the method itself
  ByGates,     // put back by writing both gates' entry bits
  Failed       // still away from its entry state
};
}  // namespace Restore

// What kept the line on when a switch to off showed no effect.
const uint8_t kHeldByKbc = 0x01;      // the 8042's bit, set on entry
const uint8_t kHeldByPort92 = 0x02;   // port 92h's bit, set on entry
const uint8_t kHeldByDriver = 0x04;   // the driver's other local enables
const uint8_t kHeldNoSwitch = 0x08;   // the driver's enable moves no gate

struct MethodResult {
  Outcome::Value outcome;
  Direction away;  // to the opposite of the entry state
  Direction back;  // to the entry state again
  Restore::Value restore;
  uint8_t held_by;  // the kHeldBy bits, for a switch off without effect
  // Why it is not supported: the BIOS's answer to the first call is in
  // `away`; port 92h and the XMS driver have a reason of their own.
  bool port92_absent;  // the port reads FFh, as an undecoded port does
  bool no_kbc;         // port 64h reads FFh: no 8042 answers
  bool no_driver;
};

// The sources as read on entry.
struct Sources {
  bool driver;        // an XMS driver answered the installation check
  bool xms_failed;    // function 07h reported an error (xms_error)
  uint8_t xms_error;
  bool xms;           // function 07h: the driver's view of the line
  // The memory wrap: what the address bus does. Where another source
  // disagrees with the first test, the gate may still be settling, and the
  // tests go on as after a switch until the memory agrees (or not).
  bool real;
  bool at;            // bit 1 of the 8042's output port (D0h)
  // Two D0h answers in a row agreed on `at`. A byte that waited in the
  // output buffer comes back instead of the first answer; a bit that could
  // not be read twice alike is never written back.
  bool at_known;
  // Port 64h does not read FFh: an 8042 is there to answer (a PC/XT has
  // none, and nothing decodes the port). Without it nothing is sent to
  // ports 60h and 64h, and at_known is false.
  bool kbc_present;
  bool ps2;             // bit 1 of port 92h
  bool port92_present;  // the port does not read FFh
  bool bios_status_known;  // 2402h answered
  bool bios_status;
  bool bios_support_known;  // 2403h answered
  uint16_t bios_support;    // 2403h's BX: the gates the BIOS can use
};

// What the way back left different from the entry state: a gate that does
// not take its write (an 8042 ignoring D1h where the last write sets the
// line) can leave the other gate holding the line in its place. Only a bit
// read back as left is named: an 8042 that answers the same byte whatever
// was written tells nothing about its bit.
struct GatesLeft {
  bool kbc_differs;     // the 8042's bit is !entry.at
  bool port92_differs;  // port 92h's bit is !entry.ps2
};

// Reads every source in the order the screen shows them.
void ReadSources(Sources& sources);

// The methods in the order they are tried: the exit-code bit, the label of
// the screen line, and the method's plan, which switches the line away
// from its entry state and back, confirming both directions with the
// memory wrap, and writes nothing to the console.
struct Method {
  uint8_t bit;
  const char* label;
  void (*try_method)(const Sources& sources, MethodResult& result);
};
extern const Method kMethods[4];

// Tests the memory wrap up to kSettleTests times for the state `on`.
void Confirm(bool on, Direction& direction);

// After every method: puts the 8042's and port 92h's bits back to what they
// read on entry, the bit that disagrees with the entry line first and the
// one that agrees last (on a board where the last write sets the line, the
// last write must be the one that gives the entry line), then confirms the
// line with the memory wrap. When that does not bring it back, each gate in
// turn is set to the entry line (`left` says what then differs). The
// restore tells whether the line had to be brought back (ByGates) or could
// not be (Failed).
void RestoreGates(const Sources& entry, MethodResult& result, GatesLeft& left);

}  // namespace a20scan
