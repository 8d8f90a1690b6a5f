/*
 * Checks that monotonic clock readings fall on whole microseconds, never decrease, and advance by
 * at least the time slept.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(MonotonicClock, ReadingsAreWholeMicrosecondsAndNeverGoBack) {
  MonotonicClock clock;
  SimTime previous = clock.currentTime();
  for (int i = 0; i < 1000; ++i) {
    const SimTime reading = clock.currentTime();
    EXPECT_EQ(reading % 1000, 0);
    // Equal readings are allowed, since two calls can fall within the same microsecond.
    EXPECT_GE(reading, previous);
    previous = reading;
  }
}

TEST(MonotonicClock, SleepingMovesTheClockOn) {
  MonotonicClock clock;
  const SimTime before = clock.currentTime();
  clock.sleepFor(milliseconds(2));
  EXPECT_GE(clock.currentTime() - before, milliseconds(2));
}
