// Today's date as the program reads it. The session owns one; tests give
// their own (tests/support/fixed_clock.h).
#pragma once

#include <string>

namespace coinspring {

class Clock {
 public:
  virtual ~Clock() = default;
  // Today as "MM-DD-YYYY".
  virtual std::string today() const = 0;
};

class SystemClock : public Clock {
 public:
  std::string today() const override;
};

}  // namespace coinspring
