#pragma once
// What a round's periodic events carry, built once per round start. The net and
// physics records stay behind pointers so that no scheduler file needs both folders'
// headers at once.
#include <memory>

#include "platform/sim_time.h"
#include "sched/server_state.h"

struct TelemetryContext;
struct PhysicsContext;

struct RoundRecords {
  std::shared_ptr<const TelemetryContext> telemetry;
  std::shared_ptr<const PhysicsContext> physics;
};

/// The round's telemetry context on the state's cells.
std::shared_ptr<const TelemetryContext> makeRoundTelemetry(ServerState& state);
/// The round's motion models and wall limits.
std::shared_ptr<const PhysicsContext> makeRoundPhysics(const World& world);

/// One "T" message for `due`, after the visibility update.
void sendRoundTelemetry(SimTime due, const RoundRecords& round);
/// An event letter with the step's elapsed time.
void sendStepEvent(char letter, SimTime elapsed, SendBuffer& buffer);
