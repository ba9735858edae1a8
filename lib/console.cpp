#include "console.h"

// None by default: 0 to 0, and no report number is 0.
uint8_t ResultCodeFirst = 0;
uint8_t ResultCodeLast = 0;

namespace {

uint16_t TextLength(const char* text) {
  uint16_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

// The report goes to the other console stream, so that it stays visible when
// the failing one is a redirected file. Its own failure is not reported.
//
// The number reported is the DOS error code, or 255 for a code of 0 or above
// 255, which an exit code cannot carry. It is the exit code too, except
// where it is one of the program's result codes: that ends with 255.
void FailOutput(uint8_t handle, uint16_t code) {
  uint8_t reported = uint8_t((code == 0 || code > 0xFF) ? 0xFF : code);
  uint8_t exit_code = reported;
  if (reported >= ResultCodeFirst && reported <= ResultCodeLast) exit_code = 0xFF;
  uint8_t report_handle = handle == kStdErr ? kStdOut : kStdErr;
  char line[48];
  uint16_t n = 0;
  const char* head = "Write error ";
  while (*head) line[n++] = *head++;
  char digits[3];
  uint8_t count = FormatDecimal(reported, digits + sizeof digits);
  for (uint8_t i = 0; i < count; ++i) line[n++] = digits[sizeof digits - count + i];
  const char* tail = handle == kStdErr ? " on standard error\r\n"
                                       : " on standard output\r\n";
  while (*tail) line[n++] = *tail++;
  uint16_t ignored;
  DosWrite(report_handle, line, n, &ignored);
  ExitProgram(exit_code);
}

}  // namespace

void WriteChars(uint8_t handle, const char* text, uint16_t length) {
  if (length == 0) return;
  uint16_t written = 0;
  uint16_t error = DosWrite(handle, text, length, &written);
  if (error != 0) FailOutput(handle, error);
  if (written != length) FailOutput(handle, kErrorShortWrite);
}

void WriteTextTo(uint8_t handle, const char* text) {
  WriteChars(handle, text, TextLength(text));
}

void WriteLineEndTo(uint8_t handle) { WriteChars(handle, "\r\n", 2); }

void WriteText(const char* text) { WriteTextTo(kStdOut, text); }
void WriteLineEnd() { WriteLineEndTo(kStdOut); }
void WriteLine(const char* text) {
  WriteText(text);
  WriteLineEnd();
}
