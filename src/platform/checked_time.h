#pragma once
// SimTime sums and differences that never wrap: an overflow raises "Overflow".
#include "platform/errors.h"
#include "platform/sim_time.h"

inline SimTime addTime(SimTime a, SimTime b) {
  SimTime sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) raise(ErrorKind::Overflow);
  return sum;
}

inline SimTime subtractTime(SimTime a, SimTime b) {
  SimTime difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) raise(ErrorKind::Overflow);
  return difference;
}
