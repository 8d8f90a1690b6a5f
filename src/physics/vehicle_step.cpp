#include "physics/vehicle_step.h"

#include "martians/martian.h"
#include "physics/martian_obstacles.h"
#include "platform/constants.h"

namespace {

struct HitTest {
  double x;
  double y;

  bool operator()(const MartianObject& object) const {
    const Vec2 m = object.martian->pose.pos;
    return circlesTouch(Vec2{x, y}, roverRadius, m, martianRadius);
  }
  bool operator()(const Home&) const { return insideCircle(Vec2{x, y}, homeCircle); }
  bool operator()(const Crater& crater) const { return insideCircle(Vec2{x, y}, crater.circle); }
  bool operator()(const Boulder& boulder) const {
    return circlesTouch(Vec2{x, y}, roverRadius, boulder.circle.centre, boulder.circle.radius);
  }
};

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

}  // namespace

PhysicsContext makePhysicsContext(const World& world) {
  return PhysicsContext{
      stepSeconds,
      makeBodyParams(world.vehicleParams),
      makeBodyParams(world.martianParams),
      makeWallLimit(world.halfSize),
      makeWallLimit(world.halfSize),
  };
}

std::vector<const WorldObject*> collectVisibleObjects(const std::vector<TrackedObject>& tracked) {
  std::vector<const WorldObject*> visible;
  for (const TrackedObject& entry : tracked) {
    if (entry.visible != nullptr && *entry.visible != 0) visible.push_back(&entry.object);
  }
  return visible;
}

const WorldObject* testRoverHits(double x, double y,
                                 const std::vector<const WorldObject*>& visible) {
  for (const WorldObject* object : visible) {
    if (std::visit(HitTest{x, y}, *object)) return object;
  }
  return nullptr;
}

StepOutcome vehicleStep(World& world, const PhysicsContext& physics) {
  moveBodies(world, physics.roverBody, physics.martianBody, physics.dt);
  handleMartianObstacles(world, physics.martianWall);
  // Read after the Martians' obstacles: one that fell into a crater can no longer be hit.
  const std::vector<const WorldObject*> visible = collectVisibleObjects(world.trackedObjects);
  const Pose rover = world.vehiclePose;

  // A wall bounce skips the hit tests of this step, whatever the rover touches.
  if (std::optional<Pose> bounced = bounceOffWalls(rover, physics.roverWall)) {
    world.vehiclePose = *bounced;
    return RoverBounced{};
  }
  const WorldObject* hit = testRoverHits(rover.pos.x, rover.pos.y, visible);
  if (hit == nullptr) return NoStepEvent{};
  return std::visit(HitResponse{world}, *hit);
}

StepOutcome vehicleStep(World& world) { return vehicleStep(world, makePhysicsContext(world)); }
