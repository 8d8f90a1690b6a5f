#pragma once
// One vehicle step: moves every body, handles the Martians' obstacles, bounces the rover
// and finds the hit that ends the run. Sends nothing; the scheduler acts on the outcome.
#include <variant>
#include <vector>

#include "mapfile/world.h"
#include "physics/bounce.h"
#include "physics/motion.h"
#include "physics/run_outcome.h"

/// What the vehicle step reads besides the World, made once per round.
struct PhysicsContext {
  double dt = 0.0;
  BodyParams roverBody;
  BodyParams martianBody;
  WallLimit roverWall;
  WallLimit martianWall;
};

PhysicsContext makePhysicsContext(const World& world);

struct NoStepEvent {};
/// The rover bounced; its new pose is already in vehiclePose. The scheduler sends "B"
/// and queues one extra telemetry message at the step time.
struct RoverBounced {};
/// The run ends: letter "K", "S" or "C" and its outcome.
struct FatalHit {
  char letter = 0;
  RunOutcome outcome = RunOutcome::KilledByMartian;
  bool operator==(const FatalHit&) const = default;
};
using StepOutcome = std::variant<NoStepEvent, RoverBounced, FatalHit>;

/// One step with the round's context.
StepOutcome vehicleStep(World& world, const PhysicsContext& physics);

/// One step with a context made from `world` (same values as the round's).
StepOutcome vehicleStep(World& world);

/// The rover falls into a crater or reaches home once its centre is inside; it meets a
/// boulder or a Martian once they touch.
bool roverHits(const WorldObject& object, Vec2 pos);

/// The first object flagged visible in the tracked list that the rover centred at `pos`
/// hits, or nullptr: the Martians one by one, the obstacles through the world's grid.
const WorldObject* firstRoverHit(const World& world, Vec2 pos);
