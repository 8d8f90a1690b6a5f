#pragma once
// Simulated time: a count of nanoseconds; clients and users see whole milliseconds.
#include <cstdint>

using SimTime = std::int64_t;

constexpr SimTime milliseconds(std::int64_t n) { return n * 1'000'000; }
constexpr SimTime seconds(std::int64_t n) { return n * 1'000'000'000; }

/// The one way the program reads the clock, so tests can drive a fake one.
class Clock {
 public:
  virtual ~Clock() = default;
  /// Never earlier than the reading returned before.
  virtual SimTime currentTime() = 0;
  /// Sleeps for `duration` (a real clock) or advances (a fake one).
  virtual void sleepFor(SimTime duration) = 0;
};
