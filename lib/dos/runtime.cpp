// The few library routines that gcc may call on its own in 16-bit
// freestanding code (block copies and fills, 64-bit division). There is no
// libgcc or C library for this mode, so the build provides them; anything
// else the compiler asks for shows up as an undefined symbol at link time.
#include <stddef.h>
#include <stdint.h>

#include "dos/divide64.h"

extern "C" {

// String instructions with 16-bit addressing work on SI, DI and CX, inside
// our one segment (ES = DS in the tiny model).
void* memcpy(void* target, const void* source, size_t count) {
  void* result = target;
  asm volatile("rep movsb"
               : "+D"(target), "+S"(source), "+c"(count)
               :
               : "memory");
  return result;
}

void* memmove(void* target, const void* source, size_t count) {
  if (uintptr_t(target) <= uintptr_t(source) ||
      uintptr_t(target) >= uintptr_t(source) + count) {
    return memcpy(target, source, count);
  }
  // Overlap with the target above the source: copy from the top down.
  void* result = target;
  if (count != 0) {
    const uint8_t* last_source = static_cast<const uint8_t*>(source) + count - 1;
    uint8_t* last_target = static_cast<uint8_t*>(target) + count - 1;
    asm volatile("std\n\trep movsb\n\tcld"
                 : "+D"(last_target), "+S"(last_source), "+c"(count)
                 :
                 : "memory");
  }
  return result;
}

void* memset(void* target, int value, size_t count) {
  void* result = target;
  asm volatile("rep stosb"
               : "+D"(target), "+c"(count)
               : "a"(value)
               : "memory");
  return result;
}

int memcmp(const void* left, const void* right, size_t count) {
  const uint8_t* a = static_cast<const uint8_t*>(left);
  const uint8_t* b = static_cast<const uint8_t*>(right);
  for (size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

size_t strlen(const char* text) {
  size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

uint64_t __udivdi3(uint64_t n, uint64_t d) { return DivideU64(n, d, nullptr); }

uint64_t __umoddi3(uint64_t n, uint64_t d) {
  uint64_t r;
  DivideU64(n, d, &r);
  return r;
}

uint64_t __udivmoddi4(uint64_t n, uint64_t d, uint64_t* r) {
  return DivideU64(n, d, r);
}

int64_t __divdi3(int64_t n, int64_t d) { return DivideS64(n, d, nullptr); }

int64_t __moddi3(int64_t n, int64_t d) {
  int64_t r;
  DivideS64(n, d, &r);
  return r;
}

int64_t __divmoddi4(int64_t n, int64_t d, int64_t* r) {
  return DivideS64(n, d, r);
}

}  // extern "C"
