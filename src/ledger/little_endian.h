// Little-endian two's-complement integers, as the data files store them.
#pragma once

#include <cstdint>

namespace coinspring {

// The integers at `p`. (GetLE64 is inline: every record read unpacks one.
// Written as one expression of the eight bytes, which the compiler turns
// into a single load on a little-endian machine; a loop over the bytes it
// does not, and the ledger's total then took ten times as long.)
std::int16_t GetLE16(const std::uint8_t* p);
void PutLE16(std::uint8_t* p, std::int16_t value);
inline std::int64_t GetLE64(const std::uint8_t* p) {
  const auto at = [p](int i) { return static_cast<std::uint64_t>(p[i]) << (8 * i); };
  return static_cast<std::int64_t>(at(0) | at(1) | at(2) | at(3) | at(4) | at(5) | at(6) | at(7));
}
void PutLE64(std::uint8_t* p, std::int64_t value);

}  // namespace coinspring
