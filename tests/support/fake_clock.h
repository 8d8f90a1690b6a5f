#pragma once
// A clock that moves only when told to, for games on simulated time.
#include "platform/sim_time.h"

class FakeClock final : public Clock {
 public:
  SimTime now = seconds(5);
  SimTime currentTime() override { return now; }
  void sleepFor(SimTime duration) override { now += duration; }
};
