#pragma once
// What a round's periodic events carry, built once per round start.
#include "net/messages.h"
#include "physics/vehicle_step.h"

struct RoundRecords {
  TelemetryContext telemetry;
  PhysicsContext physics;
};
