#include "physics/vehicle_step.h"

#include <cstdint>

#include "martians/martian.h"
#include "physics/martian_obstacles.h"
#include "platform/constants.h"
#include "platform/errors.h"

namespace {

struct HitResponse {
  World& world;

  StepOutcome operator()(const MartianObject&) const {
    return FatalHit{'K', RunOutcome::KilledByMartian};
  }
  StepOutcome operator()(const Home&) const { return FatalHit{'S', RunOutcome::ReachedHome}; }
  StepOutcome operator()(const Crater&) const {
    return FatalHit{'C', RunOutcome::CrashedIntoCrater};
  }
  StepOutcome operator()(const Boulder& boulder) const {
    world.vehiclePose = bounceOffCircle(world.vehiclePose, roverRadius, boulder.circle);
    return RoverBounced{};
  }
};

bool flagged(const TrackedObject& entry) { return entry.visible != nullptr && *entry.visible != 0; }

}  // namespace

bool roverHits(const WorldObject& object, Vec2 pos) {
  const Circle circle = objectCircle(object);
  if (std::holds_alternative<Crater>(object) || std::holds_alternative<Home>(object)) {
    return insideCircle(pos, circle);
  }
  return circlesTouch(pos, roverRadius, circle.centre, circle.radius);
}

const WorldObject* firstRoverHit(const World& world, Vec2 pos) {
  const std::vector<TrackedObject>& tracked = world.trackedObjects;
  const StaticObstacles& obstacles = world.obstacles;
  // The Martians in play head the list, then come the world's obstacles in their order
  // (buildTrackedObjects), so obstacle i is entry first + i.
  std::size_t first = 0;
  while (first < tracked.size() && std::holds_alternative<MartianObject>(tracked[first].object)) {
    ++first;
  }
  if (tracked.size() - first != obstacles.size()) raise(ErrorKind::Subscript);
  // The Martians move, so they are tested one by one.
  for (std::size_t i = 0; i < first; ++i) {
    if (flagged(tracked[i]) && roverHits(tracked[i].object, pos)) return &tracked[i].object;
  }
  const std::size_t hit = obstacles.firstHit(discQueryBox(pos, roverRadius), [&](std::uint32_t i) {
    const TrackedObject& entry = tracked[first + i];
    return flagged(entry) && roverHits(entry.object, pos);
  });
  return hit == obstacles.size() ? nullptr : &tracked[first + hit].object;
}

PhysicsContext makePhysicsContext(const World& world) {
  return PhysicsContext{
      stepSeconds,
      makeBodyParams(world.vehicleParams),
      makeBodyParams(world.martianParams),
      makeWallLimit(world.halfSize),
      makeWallLimit(world.halfSize),
  };
}

StepOutcome vehicleStep(World& world, const PhysicsContext& physics) {
  moveBodies(world, physics.roverBody, physics.martianBody, physics.dt);
  handleMartianObstacles(world, physics.martianWall);
  const Pose rover = world.vehiclePose;

  // A wall bounce skips the hit tests of this step, whatever the rover touches.
  if (std::optional<Pose> bounced = bounceOffWalls(rover, physics.roverWall)) {
    world.vehiclePose = *bounced;
    return RoverBounced{};
  }
  // After the Martians' obstacles: one that fell into a crater can no longer be hit.
  const WorldObject* hit = firstRoverHit(world, rover.pos);
  if (hit == nullptr) return NoStepEvent{};
  return std::visit(HitResponse{world}, *hit);
}

StepOutcome vehicleStep(World& world) { return vehicleStep(world, makePhysicsContext(world)); }
