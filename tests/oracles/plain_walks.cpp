/*
 * Answers each query by walking its list from the front with the exact geometric tests, keeping no
 * state between calls. List order therefore settles ties and decides which hit is reported first.
 */
#include "oracles/plain_walks.h"

#include <cmath>

#include "geometry/contact.h"
#include "martians/steering.h"
#include "physics/martian_obstacles.h"
#include "physics/vehicle_step.h"

std::size_t plainMartianContact(const std::vector<Obstacle>& obstacles, Vec2 pos) {
  for (std::size_t i = 0; i < obstacles.size(); ++i) {
    if (martianMeets(obstacles[i], pos)) return i;
  }
  return obstacles.size();
}

std::optional<Circle> plainObstacleAhead(const std::vector<Obstacle>& obstacles, const Pose& pose) {
  // The look-ahead is a time, so the reach in distance grows with the speed.
  const double reach = lookAheadTime * pose.speed;
  std::optional<Circle> best;
  double bestDistance = 0.0;
  for (const Obstacle& obstacle : obstacles) {
    const Circle circle = lookAheadCircle(obstacle);
    const double t = rayEntry(pose.pos, pose.dirVec, circle);
    // NaN means the ray misses the circle; an entry exactly at the reach still counts.
    if (std::isnan(t) || t > reach) continue;
    // Only a strictly nearer entry replaces the best, so the earlier obstacle wins a tie.
    if (best && !(bestDistance > t)) continue;
    best = circle;
    bestDistance = t;
  }
  return best;
}

std::vector<const WorldObject*> collectVisibleObjects(const std::vector<TrackedObject>& tracked) {
  std::vector<const WorldObject*> visible;
  for (const TrackedObject& entry : tracked) {
    // A missing cell counts as not visible.
    if (entry.visible != nullptr && *entry.visible != 0) visible.push_back(&entry.object);
  }
  return visible;
}

const WorldObject* testRoverHits(double x, double y, const std::vector<const WorldObject*>& visible) {
  for (const WorldObject* object : visible) {
    if (roverHits(*object, Vec2{x, y})) return object;
  }
  return nullptr;
}

void hideOccludedObjectsPairwise(const std::vector<TrackedObject*>& visibleObjects,
                                 const std::vector<Occluder>& occluders, const Pose& rover) {
  if (occluders.empty()) return;
  const Vec2 eye = rover.pos;
  for (TrackedObject* candidate : visibleObjects) {
    const Circle circle = objectCircle(candidate->object);
    const Vec2 sight =
        normaliseUnlessShort(Vec2{circle.centre.x - eye.x, circle.centre.y - eye.y}).vector;
    for (const Occluder& occluder : occluders) {
      // Cells identify objects, so a boulder never hides itself but an identical twin can.
      if (occluder.cell == candidate->visible.get()) continue;
      // Written as a negation so that a NaN entry, a miss, hides nothing.
      if (!(rayEntry(eye, sight, occluder.circle) < circle.radius)) continue;
      *candidate->visible = 0;
      break;
    }
  }
}
