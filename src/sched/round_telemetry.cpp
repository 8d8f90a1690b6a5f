/*
 * Builds a telemetry context that points into the ServerState, which must therefore stay in place
 * while the context is used, and passes step events on to the send buffer.
 */
#include "net/messages.h"
#include "net/visibility.h"
#include "sched/round_records.h"

std::shared_ptr<const TelemetryContext> makeRoundTelemetry(ServerState& state) {
  World& world = state.world;
  return std::make_shared<const TelemetryContext>(TelemetryContext{
      &world, makeViewEllipse(world.vehicleParams), &state.runStart, &state.sendBuffer});
}

void sendRoundTelemetry(SimTime due, const RoundRecords& round) {
  sendTelemetry(due, *round.telemetry);
}

void sendStepEvent(char letter, SimTime elapsed, SendBuffer& buffer) {
  sendEventMessage(letter, elapsed, buffer);
}
