#pragma once
// The one clock of the tests: it moves only when told to, for games on simulated time.
// A test that needs the world to act while the code sleeps, or readings that jump or
// fail, sets a hook instead of writing a clock of its own.
#include <functional>
#include <stdexcept>

#include "platform/sim_time.h"

class FakeClock final : public Clock {
 public:
  /// Far beyond any wait of the program: more sleep than this is a loop that never ends.
  static constexpr SimTime sleepBound = seconds(3600);

  SimTime now = seconds(5);
  /// Called after each sleep has moved `now` on.
  std::function<void()> onSleep;
  /// When set, gives each reading instead of `now`.
  std::function<SimTime()> onRead;

  SimTime currentTime() override { return onRead ? onRead() : now; }
  /// Throws once the sleeps add up to more than sleepBound, so that a wait that never
  /// ends fails its test by name instead of spinning for ever.
  void sleepFor(SimTime duration) override {
    now += duration;
    slept_ += duration;
    if (slept_ > sleepBound) {
      throw std::logic_error("FakeClock: over an hour of simulated sleep, a wait that never ends");
    }
    if (onSleep) onSleep();
  }

 private:
  SimTime slept_ = 0;  // counted apart from `now`, which tests set at will
};
