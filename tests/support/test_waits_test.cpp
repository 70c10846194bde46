// The tests' deadlines: the environment variable raises them and never
// lowers them, whatever it holds.
#include "support/test_waits.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <optional>
#include <string>

namespace coinspring::test {
namespace {

using namespace std::chrono_literals;

class ScopedWaitScale {
 public:
  explicit ScopedWaitScale(const char* value) {
    if (const char* old = std::getenv(kName)) old_ = old;
    if (value != nullptr)
      ::setenv(kName, value, 1);
    else
      ::unsetenv(kName);
  }
  ~ScopedWaitScale() {
    if (old_)
      ::setenv(kName, old_->c_str(), 1);
    else
      ::unsetenv(kName);
  }

 private:
  static constexpr const char* kName = "COINSPRING_TEST_WAIT_SCALE";
  std::optional<std::string> old_;
};

TEST(TestWaits, TheEnvironmentRaisesTheDeadlinesAndNeverLowersThem) {
  double unset = 0;
  {
    ScopedWaitScale none(nullptr);
    unset = WaitScale();
  }
  EXPECT_GE(unset, COINSPRING_TEST_WAIT_SCALE);
  {
    ScopedWaitScale tripled("3");
    EXPECT_GE(WaitScale(), 3.0 * COINSPRING_TEST_WAIT_SCALE);
    EXPECT_GE(Scaled(100ms), 300ms * COINSPRING_TEST_WAIT_SCALE);
  }
  // The load may change between two looks, not by half.
  for (const char* ignored : {"0.5", "0", "-4", "fast", ""}) {
    ScopedWaitScale scale(ignored);
    EXPECT_GE(WaitScale(), COINSPRING_TEST_WAIT_SCALE) << ignored;
    EXPECT_LT(WaitScale(), 1.5 * unset + 1) << ignored;
  }
}

}  // namespace
}  // namespace coinspring::test
