#include "platform/clock.h"

#include <algorithm>
#include <ctime>

SimTime MonotonicClock::currentTime() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Microsecond resolution, expressed in nanoseconds.
  const SimTime reading = static_cast<SimTime>(now.tv_sec) * 1'000'000'000 +
                          static_cast<SimTime>(now.tv_nsec / 1000) * 1000;
  latest_ = std::max(latest_, reading);
  return latest_;
}

void MonotonicClock::sleepFor(SimTime duration) {
  if (duration <= 0) return;
  const SimTime micros = duration / 1000;
  timespec span{};
  span.tv_sec = static_cast<time_t>(micros / 1'000'000);
  span.tv_nsec = static_cast<long>(micros % 1'000'000 * 1000);
  // An interrupted sleep only makes the caller look at the clock sooner.
  nanosleep(&span, nullptr);
}
