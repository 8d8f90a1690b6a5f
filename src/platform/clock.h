#pragma once
// The real clock: monotonic, microsecond resolution, never going backwards.
#include "platform/sim_time.h"

class MonotonicClock final : public Clock {
 public:
  SimTime currentTime() override;
  void sleepFor(SimTime duration) override;
 private:
  SimTime latest_ = 0;
};
