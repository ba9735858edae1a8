// VARNOSK's standard-error stream: the wait notices go there, so that they
// stay on the screen when standard output is redirected to a file. The
// stream gathers a line and hands it to DOS when the line ends, so each
// notice reaches standard error as one whole line.
#pragma once

#include <stdint.h>

// Longer than any line VARNOSK writes there; a longer line is passed on in
// pieces of this size.
const uint8_t kLineStreamSize = 64;

struct LineStream {
  uint8_t handle;
  uint8_t length;  // bytes waiting in line
  char line[kLineStreamSize];
};

// Standard error, set up by SetUpErrOutput before anything is written.
extern LineStream ErrOutput;

// Binds ErrOutput to DOS handle 2 with nothing waiting.
void SetUpErrOutput();

void StreamText(LineStream& stream, const char* text);  // NUL-terminated
void StreamDecimal(LineStream& stream, uint32_t value);
// Adds CR LF and passes the gathered line on.
void StreamLineEnd(LineStream& stream);
