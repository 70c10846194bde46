// How long the tests wait for a program they drive. A time that suits a
// plain build on an idle machine is stretched:
//   - by the build: COINSPRING_TEST_WAIT_SCALE, which CMake sets (larger
//     for the sanitizer build, whose programs run several times slower);
//   - by the user: the environment variable COINSPRING_TEST_WAIT_SCALE, a
//     number above 1, raises it further (a slow or shared machine);
//   - by the machine's load: the one-minute load average per core, when it
//     is above 1 (busy cores share their time among more runnable tasks).
// Only deadlines are stretched; a test never waits longer than it must,
// since every wait ends as soon as what it waits for is there.
#pragma once

#include <chrono>
#include <cstdlib>
#include <thread>

#ifndef COINSPRING_TEST_WAIT_SCALE
#define COINSPRING_TEST_WAIT_SCALE 1
#endif

namespace coinspring::test {

// The number a deadline is multiplied by, at least 1.
inline double WaitScale() {
  double scale = COINSPRING_TEST_WAIT_SCALE;
  if (const char* env = std::getenv("COINSPRING_TEST_WAIT_SCALE"); env != nullptr) {
    char* end = nullptr;
    const double asked = std::strtod(env, &end);
    if (end != env && asked > 1 && asked < 1000) scale *= asked;
  }
  double load = 0;
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores > 0 && ::getloadavg(&load, 1) == 1 && load > cores) scale *= load / cores;
  return scale < 1 ? 1 : scale;
}

// A deadline for a program's answer, stretched as above.
inline std::chrono::milliseconds Scaled(std::chrono::milliseconds time) {
  return std::chrono::milliseconds(
      static_cast<std::chrono::milliseconds::rep>(static_cast<double>(time.count()) * WaitScale()));
}

}  // namespace coinspring::test
