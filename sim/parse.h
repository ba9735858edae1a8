// Numbers in option text, as the machine description and the run commands
// take them.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace sim {

// Hex as DOS people write it: C8, C8h or 0xC8 (upper or lower case). Only
// hex digits between the marks; false for an empty number or one above max.
bool ParseHex(const std::string& text, uint64_t max, uint64_t* value);

// Decimal digits only: no sign, no blanks, no 0x.
bool ParseDecimal(const std::string& text, uint64_t max, uint64_t* value);

// The same into a field of the width it has.
template <typename T>
bool ParseHex(const std::string& text, T* field) {
  uint64_t value = 0;
  if (!ParseHex(text, std::numeric_limits<T>::max(), &value)) return false;
  *field = static_cast<T>(value);
  return true;
}

template <typename T>
bool ParseDecimal(const std::string& text, T* field) {
  uint64_t value = 0;
  if (!ParseDecimal(text, std::numeric_limits<T>::max(), &value)) return false;
  *field = static_cast<T>(value);
  return true;
}

}  // namespace sim
