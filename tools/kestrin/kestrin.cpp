// KESTRIN: reports and switches A20 through the 8042 keyboard controller's
// output port (bit 1), and through nothing else. It never touches the
// interrupt flag: the command byte 74h that each controller sequence sets
// keeps keystrokes and the keyboard interrupt out of the conversation.
#include "args.h"
#include "console.h"
#include "kbc.h"
#include "machine.h"

namespace {

const char kStatusLabel[] = "A20 Enabled: ";

// The label goes out before the controller is asked, so that it is already
// on the screen when a controller takes long to answer.
void WriteStatusLine() {
  WriteText(kStatusLabel);
  WriteLine((KbcReadOutputPort() & kKbcOutA20) != 0 ? "TRUE" : "FALSE");
}

}  // namespace

extern "C" void KestrinMain() {
  WriteStatusLine();
  if (ArgCount() < 1) ExitProgram(0);
  Text word = Arg(1);
  if (TextIs(word, "e") || TextIs(word, "E")) {
    WriteLine("Enabling Keyboard Controller A20 Line");
    KbcSetA20(true);
  } else if (TextIs(word, "d") || TextIs(word, "D")) {
    WriteLine("Disabling Keyboard Controller A20 Line");
    KbcSetA20(false);
  } else {
    ExitProgram(0);
  }
  // Two fresh reads, not one value shown twice: the second shows whether
  // the gate has stayed where the first found it.
  WriteStatusLine();
  WriteStatusLine();
  ExitProgram(0);
}
