/*
 * Pads text to fixed widths, prints running numbers and stores integers low byte first, whatever
 * the byte order of the machine.
 */
#include "ledger/text.h"

namespace coinspring {

std::string PadField(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

std::string RunningNumber(long long n) {
  // std::to_string already writes the minus sign of a negative number.
  return (n < 0 ? "" : " ") + std::to_string(n) + " ";
}

std::int16_t GetLE16(const std::uint8_t* p) {
  // Going through the unsigned 16-bit type restores the sign: bytes FE FF make 0xFFFE, which is
  // -2.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

void PutLE16(std::uint8_t* p, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  p[0] = static_cast<std::uint8_t>(bits & 0xFF);
  p[1] = static_cast<std::uint8_t>(bits >> 8);
}

void PutLE64(std::uint8_t* p, std::int64_t value) {
  // Shifting an unsigned copy keeps sign bits out of the arithmetic.
  auto bits = static_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) {
    p[i] = static_cast<std::uint8_t>(bits & 0xFF);
    bits >>= 8;
  }
}

}  // namespace coinspring
