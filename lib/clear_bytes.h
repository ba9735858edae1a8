// Zero fill of a plain struct or array in place: what an empty brace
// initialiser ("= {}") does, in the dialect that both compilers take
// (16-bit Open Watcom has no empty initialiser list).
#pragma once

#include <stdint.h>

inline void ClearBytes(void* object, uint16_t count) {
  uint8_t* bytes = static_cast<uint8_t*>(object);
  for (uint16_t i = 0; i < count; ++i) bytes[i] = 0;
}
