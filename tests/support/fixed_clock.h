// A clock that always says the day the test set.
#pragma once

#include <string>
#include <utility>

#include "platform/clock.h"

namespace coinspring {

class FixedClock : public Clock {
 public:
  explicit FixedClock(std::string date) : date_(std::move(date)) {}
  std::string today() const override { return date_; }
  void set(std::string date) { date_ = std::move(date); }

 private:
  std::string date_;
};

}  // namespace coinspring
