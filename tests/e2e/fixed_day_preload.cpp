// A library that the end-to-end tests load into the real program with
// LD_PRELOAD to start it on a given day: time() reports the day named by
// COINSPRING_FIXED_DAY ("YYYY-MM-DD"), from noon local time on, and moves
// on with the real clock. Without the variable time() is the real one.
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

time_t RealNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

// Seconds from the real time to the day's noon, taken at the first call.
time_t Offset() {
  static const time_t offset = [] {
    const char* day = std::getenv("COINSPRING_FIXED_DAY");
    int year = 0, month = 0, mday = 0;
    if (day == nullptr || std::sscanf(day, "%d-%d-%d", &year, &month, &mday) != 3) return time_t{0};
    tm noon{};
    noon.tm_year = year - 1900;
    noon.tm_mon = month - 1;
    noon.tm_mday = mday;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    return ::mktime(&noon) - RealNow();
  }();
  return offset;
}

}  // namespace

extern "C" time_t time(time_t* out) {
  const time_t now = RealNow() + Offset();
  if (out != nullptr) *out = now;
  return now;
}
