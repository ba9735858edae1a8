#include "err_output.h"

#include "console.h"
#include "machine.h"

LineStream ErrOutput;

namespace {

void PassOn(LineStream& stream) {
  uint8_t length = stream.length;
  // Emptied first: a failing write ends the program, and nothing of this
  // line may be written twice.
  stream.length = 0;
  WriteChars(stream.handle, stream.line, length);
}

void StreamChar(LineStream& stream, char c) {
  if (stream.length == kLineStreamSize) PassOn(stream);
  stream.line[stream.length++] = c;
}

}  // namespace

void SetUpErrOutput() {
  ErrOutput.handle = kStdErr;
  ErrOutput.length = 0;
}

void StreamText(LineStream& stream, const char* text) {
  while (*text != '\0') StreamChar(stream, *text++);
}

void StreamDecimal(LineStream& stream, uint32_t value) {
  char digits[10];
  uint8_t count = FormatDecimal(value, digits + sizeof digits);
  for (uint8_t i = 0; i < count; ++i) StreamChar(stream, digits[sizeof digits - count + i]);
}

void StreamLineEnd(LineStream& stream) {
  StreamChar(stream, '\r');
  StreamChar(stream, '\n');
  PassOn(stream);
}
