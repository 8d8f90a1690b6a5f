#pragma once
// The one clock of the tests: it moves only when told to, for games on simulated time.
// A test that needs the world to act while the code sleeps, or readings that jump or
// fail, sets a hook instead of writing a clock of its own.
#include <functional>

#include "platform/sim_time.h"

class FakeClock final : public Clock {
 public:
  SimTime now = seconds(5);
  /// Called after each sleep has moved `now` on.
  std::function<void()> onSleep;
  /// When set, gives each reading instead of `now`.
  std::function<SimTime()> onRead;

  SimTime currentTime() override { return onRead ? onRead() : now; }
  void sleepFor(SimTime duration) override {
    now += duration;
    if (onSleep) onSleep();
  }
};
