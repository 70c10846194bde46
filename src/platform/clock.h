// Today's date as the program reads it. The session owns one; tests set any day.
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

class FixedClock : public Clock {
 public:
  explicit FixedClock(std::string date) : date_(std::move(date)) {}
  std::string today() const override { return date_; }
  void set(std::string date) { date_ = std::move(date); }

 private:
  std::string date_;
};

}  // namespace coinspring
