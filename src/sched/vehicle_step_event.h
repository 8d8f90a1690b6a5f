#pragma once
// The work of a VehicleStep: advance the step time, move, and act on the outcome.
#include "platform/sim_time.h"
#include "sched/event_queue.h"
#include "sched/round_records.h"
#include "sched/server_state.h"

/// One step at lastStepTime + stepPeriod. A bounce sends "B" and queues one extra
/// telemetry at the step time; a fatal hit ends the run (letter, score, result, "E").
/// The step's own re-insertion is the caller's.
void runVehicleStep(ServerState& state, EventQueue& queue, const RoundRecordsRef& round);
