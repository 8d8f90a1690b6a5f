#pragma once
// The column of status lines beside the field: one per finished run, then the run in progress.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim_time.h"
#include "sched/server_state.h"

/// "Run N: <outcome>; score = <ms>" for each result, numbered from `firstRunNumber`,
/// then "Run N: <seconds> sec" from the two time cells while N <= runCount.
std::vector<std::string> statusLines(const std::vector<RunResult>& results,
                                     std::int32_t firstRunNumber, const SimTime& runStart,
                                     const SimTime& lastStepTime, std::int32_t runCount);
