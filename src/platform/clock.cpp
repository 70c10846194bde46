/*
 * Formats the system's local date as text.
 */
#include "platform/clock.h"

#include <cstdio>
#include <ctime>

namespace coinspring {

std::string SystemClock::today() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  // tm_mon counts from 0 and tm_year from 1900; the remainders bound each number's width.
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", (local.tm_mon + 1) % 100, local.tm_mday % 100,
                (local.tm_year + 1900) % 10000);
  return buf;
}

}  // namespace coinspring
