// Little-endian two's-complement integers, as the data files store them.
#pragma once

#include <cstdint>

namespace coinspring {

// The integers at `p`. (GetLE64 is inline: every record read unpacks one.)
std::int16_t GetLE16(const std::uint8_t* p);
void PutLE16(std::uint8_t* p, std::int16_t value);
inline std::int64_t GetLE64(const std::uint8_t* p) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  return static_cast<std::int64_t>(bits);
}
void PutLE64(std::uint8_t* p, std::int64_t value);

}  // namespace coinspring
