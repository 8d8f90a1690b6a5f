#pragma once
// Tables of simulated times are written in milliseconds: `1'050 * ms`.
#include "platform/sim_time.h"

inline constexpr SimTime ms = milliseconds(1);
