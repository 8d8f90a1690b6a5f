#include "physics/vehicle_step.h"

#include <bit>
#include <cstdint>

#include "geometry/obstacle_index.h"
#include "martians/martian.h"
#include "physics/martian_obstacles.h"
#include "platform/constants.h"

namespace {

// The rover falls into a crater or reaches home once its centre is inside; it meets a
// boulder or a Martian once they touch.
bool roverHits(const WorldObject& object, Vec2 pos) {
  const Circle circle = objectCircle(object);
  if (std::holds_alternative<Crater>(object) || std::holds_alternative<Home>(object)) {
    return insideCircle(pos, circle);
  }
  return circlesTouch(pos, roverRadius, circle.centre, circle.radius);
}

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

bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
bool sameCircle(const Circle& a, const Circle& b) {
  return sameBits(a.radius, b.radius) && sameBits(a.centre.x, b.centre.x) &&
         sameBits(a.centre.y, b.centre.y);
}

// Bit for bit, so that a NaN field still matches itself.
bool sameObstacle(const WorldObject& object, const Obstacle& obstacle) {
  if (const auto* crater = std::get_if<Crater>(&object)) {
    return std::holds_alternative<Crater>(obstacle) &&
           sameCircle(crater->circle, std::get<Crater>(obstacle).circle);
  }
  if (const auto* boulder = std::get_if<Boulder>(&object)) {
    return std::holds_alternative<Boulder>(obstacle) &&
           sameCircle(boulder->circle, std::get<Boulder>(obstacle).circle);
  }
  // Every home is homeCircle.
  return std::holds_alternative<Home>(object) && std::holds_alternative<Home>(obstacle);
}

// The index when the tracked list, from `first` on, still holds the static obstacles
// that the last telemetry message found there.
const ObstacleIndex* boundIndex(const World& world, std::size_t first) {
  const std::vector<TrackedObject>& tracked = world.trackedObjects;
  const std::size_t count = world.obstacles.size();
  const ObstacleIndex* index = matchingIndex(world.obstacleIndex.get(), world.obstacles);
  if (index == nullptr || count == 0 || tracked.size() - first != count) return nullptr;
  const TrackedObstacles& bound = world.trackedObstacles;
  if (bound.firstCell == nullptr || tracked[first].visible.get() != bound.firstCell) return nullptr;
  if (tracked.back().visible.get() != bound.lastCell) return nullptr;
  return index;
}

}  // namespace

void bindTrackedObstacles(World& world) {
  world.trackedObstacles = {};
  const std::vector<TrackedObject>& tracked = world.trackedObjects;
  const std::vector<Obstacle>& obstacles = world.obstacles;
  if (obstacles.empty() || tracked.size() < obstacles.size()) return;
  const std::size_t first = tracked.size() - obstacles.size();
  for (std::size_t i = 0; i < first; ++i) {
    if (!std::holds_alternative<MartianObject>(tracked[i].object)) return;
  }
  for (std::size_t i = 0; i < obstacles.size(); ++i) {
    const TrackedObject& entry = tracked[first + i];
    if (entry.visible == nullptr || !sameObstacle(entry.object, obstacles[i])) return;
  }
  world.trackedObstacles = {tracked[first].visible.get(), tracked.back().visible.get()};
}

const WorldObject* firstRoverHit(const World& world, Vec2 pos) {
  const std::vector<TrackedObject>& tracked = world.trackedObjects;
  // The Martians move, so they are tested one by one; they head the list.
  std::size_t first = 0;
  for (; first < tracked.size(); ++first) {
    if (!std::holds_alternative<MartianObject>(tracked[first].object)) break;
    if (flagged(tracked[first]) && roverHits(tracked[first].object, pos)) return &tracked[first].object;
  }
  if (const ObstacleIndex* index = boundIndex(world, first)) {
    const std::size_t hit = firstHit(*index, discQueryBox(pos, roverRadius), [&](std::uint32_t i) {
      const TrackedObject& entry = tracked[first + i];
      return flagged(entry) && roverHits(entry.object, pos);
    });
    return hit == index->size() ? nullptr : &tracked[first + hit].object;
  }
  for (std::size_t i = first; i < tracked.size(); ++i) {
    if (flagged(tracked[i]) && roverHits(tracked[i].object, pos)) return &tracked[i].object;
  }
  return nullptr;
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

std::vector<const WorldObject*> collectVisibleObjects(const std::vector<TrackedObject>& tracked) {
  std::vector<const WorldObject*> visible;
  for (const TrackedObject& entry : tracked) {
    if (flagged(entry)) visible.push_back(&entry.object);
  }
  return visible;
}

const WorldObject* testRoverHits(double x, double y,
                                 const std::vector<const WorldObject*>& visible) {
  for (const WorldObject* object : visible) {
    if (roverHits(*object, Vec2{x, y})) return object;
  }
  return nullptr;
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
