// A text field of a record: exactly N code page bytes, as stored. Storing a
// text pads it on the right with blanks to N bytes or cuts it to N, so a
// record built in code equals the same record read back from its file.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/text_basics.h"

namespace coinspring {

template <std::size_t N>
class FixedText {
 public:
  // A blank field, as an empty text is stored.
  constexpr FixedText() { bytes_.fill(' '); }
  // Implicit on purpose: a field takes any text the way the record stores it.
  FixedText(std::string_view text) { assign(text); }
  FixedText(const char* text) { assign(text); }
  FixedText(const std::string& text) { assign(text); }

  // The field exactly as these N bytes hold it (zero bytes included).
  static FixedText FromBytes(const std::uint8_t* bytes) {
    FixedText t{Unfilled{}};
    std::memcpy(t.bytes_.data(), bytes, N);
    return t;
  }
  void CopyTo(std::uint8_t* out) const { std::copy(bytes_.begin(), bytes_.end(), out); }

  static constexpr std::size_t size() { return N; }
  char operator[](std::size_t i) const { return bytes_[i]; }
  std::string_view view() const { return {bytes_.data(), N}; }
  std::string str() const { return std::string(view()); }
  // Without the blanks at its right end (only char 32 counts as a blank).
  std::string trimmed() const { return TrimRight(view()); }

  friend bool operator==(const FixedText&, const FixedText&) = default;
  friend std::ostream& operator<<(std::ostream& out, const FixedText& t) {
    return out << '"' << t.view() << '"';
  }

 private:
  // A field whose bytes are all written next (FromBytes).
  struct Unfilled {};
  explicit FixedText(Unfilled) {}

  void assign(std::string_view text) {
    bytes_.fill(' ');
    std::copy_n(text.begin(), std::min(text.size(), N), bytes_.begin());
  }

  std::array<char, N> bytes_;
};

}  // namespace coinspring
