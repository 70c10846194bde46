// The throttle of the keyboard checks that busy loops make through poll().
#include <gtest/gtest.h>

#include <chrono>

#include "platform/console.h"

namespace coinspring {
namespace {

using namespace std::chrono_literals;
using Clock = KeyCheckThrottle::Clock;

TEST(KeyCheckThrottle, AfterACheckThatFoundNothingTheNextWaitsAMillisecond) {
  Clock::time_point now{};
  // The throttle reads its time through this function, and the reference lets the test move the
  // clock by setting a variable, without sleeping.
  KeyCheckThrottle throttle([&now] { return now; });
  EXPECT_TRUE(throttle.Due()) << "the first check is never held back";
  throttle.Checked(false);
  for (auto at : {0us, 1us, 500us, 999us}) {
    now = Clock::time_point{} + at;
    EXPECT_FALSE(throttle.Due()) << at.count() << " us after an empty check";
  }
  now = Clock::time_point{} + 1ms;
  EXPECT_TRUE(throttle.Due());
  throttle.Checked(false);
  // The last check was at 1000 us, so 1999 us is still too early and 2000 us is due.
  now += 999us;
  EXPECT_FALSE(throttle.Due()) << "the interval counts from the last check";
  now += 1us;
  EXPECT_TRUE(throttle.Due());
}

TEST(KeyCheckThrottle, AKeyFoundOrAWaitLetsTheNextCheckThroughAtOnce) {
  // The clock stands still throughout this test, so the answers change only through Checked and
  // Reset, not because time has passed.
  Clock::time_point now{};
  KeyCheckThrottle throttle([&now] { return now; });
  ASSERT_TRUE(throttle.Due());
  throttle.Checked(true);
  EXPECT_TRUE(throttle.Due()) << "keys that wait behind a key are read one after another";
  throttle.Checked(false);
  EXPECT_FALSE(throttle.Due());
  throttle.Reset();
  EXPECT_TRUE(throttle.Due()) << "after a wait for a key the keyboard is looked at again";
}

}  // namespace
}  // namespace coinspring
