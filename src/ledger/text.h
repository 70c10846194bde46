// Byte-string helpers for text as stored in the files (code page 437, one
// byte per character), and little-endian integer packing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ledger/little_endian.h"
#include "platform/text_basics.h"

namespace coinspring {

// `text` padded on the right with blanks to `width`, or cut to `width`.
std::string PadField(std::string_view text, std::size_t width);

// A number as printed in running text: a blank in place of a plus sign (or
// "-"), the digits, one trailing blank. 45 -> " 45 ", -3 -> "-3 ".
std::string RunningNumber(long long n);

// The bytes of a text, for writing it to a file as it is.
inline std::span<const std::uint8_t> TextBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace coinspring
