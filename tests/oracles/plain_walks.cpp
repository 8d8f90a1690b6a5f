#include "oracles/plain_walks.h"

#include <cmath>

#include "geometry/contact.h"
#include "martians/steering.h"
#include "physics/martian_obstacles.h"

std::size_t plainMartianContact(const std::vector<Obstacle>& obstacles, Vec2 pos) {
  for (std::size_t i = 0; i < obstacles.size(); ++i) {
    if (martianMeets(obstacles[i], pos)) return i;
  }
  return obstacles.size();
}

std::optional<Circle> plainObstacleAhead(const std::vector<Obstacle>& obstacles, const Pose& pose) {
  const double reach = lookAheadTime * pose.speed;
  std::optional<Circle> best;
  double bestDistance = 0.0;
  for (const Obstacle& obstacle : obstacles) {
    const Circle circle = lookAheadCircle(obstacle);
    const double t = rayEntry(pose.pos, pose.dirVec, circle);
    if (std::isnan(t) || t > reach) continue;
    if (best && !(bestDistance > t)) continue;
    best = circle;
    bestDistance = t;
  }
  return best;
}
