/*
 * Runs one vehicle step and turns its outcome into messages, an extra telemetry entry or the end
 * of the run.
 */
#include "sched/vehicle_step_event.h"

#include "net/messages.h"
#include "physics/vehicle_step.h"
#include "platform/checked_time.h"
#include "platform/constants.h"
#include "sched/run_end.h"

void runVehicleStep(ServerState& state, EventQueue& queue, const RoundRecordsRef& round) {
  // Counted from the previous step, not the clock, so steps that run late still lie exactly
  // stepPeriod apart.
  SimTime stepTime = addTime(state.lastStepTime, stepPeriod);
  SimTime elapsed = subtractTime(stepTime, state.runStart);
  state.lastStepTime = stepTime;
  StepOutcome outcome = vehicleStep(state.world, round->physics);
  if (std::holds_alternative<RoverBounced>(outcome)) {
    sendEventMessage('B', elapsed, state.sendBuffer);
    queue.insertEvent({stepTime, ExtraTelemetry{round}});
    return;
  }
  if (const auto* hit = std::get_if<FatalHit>(&outcome)) {
    sendEventMessage(hit->letter, elapsed, state.sendBuffer);
    finishRun(state, hit->outcome, elapsed);
  }
}
