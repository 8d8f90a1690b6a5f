/*
 * Gives each Martian at most one response per call: a wall bounce if it is past a wall, otherwise
 * whatever the first obstacle it meets demands. Solid obstacles replace the Martian's pose in
 * place, while a crater removes it from both of the world's lists. The search asks the obstacles
 * for candidates near the body and lets martianMeets decide.
 */
#include "physics/martian_obstacles.h"

#include "martians/martian_removal.h"

namespace {

enum class Contact { None, Bounced, InCrater };

Contact touchFirstObstacle(Martian& martian, const World& world) {
  const Pose pose = martian.pose;
  const std::size_t first = firstMartianContact(world, pose.pos);
  if (first == world.obstacles.size()) return Contact::None;
  const Obstacle& obstacle = world.obstacles[first];
  if (std::holds_alternative<Crater>(obstacle)) return Contact::InCrater;
  martian.pose = bounceOffCircle(pose, martianRadius, obstacleCircle(obstacle));
  return Contact::Bounced;
}

}  // namespace

bool martianMeets(const Obstacle& obstacle, Vec2 pos) {
  const Circle circle = obstacleCircle(obstacle);
  if (std::holds_alternative<Crater>(obstacle)) return insideCircle(pos, circle);
  return circlesTouch(pos, martianRadius, circle.centre, circle.radius);
}

std::size_t firstMartianContact(const World& world, Vec2 pos) {
  const StaticObstacles& obstacles = world.obstacles;
  return obstacles.firstHit(discQueryBox(pos, martianRadius),
                            [&](std::uint32_t i) { return martianMeets(obstacles[i], pos); });
}

void handleMartianObstacles(World& world, const WallLimit& martianWall) {
  // A copy: removals below replace the cell, and every Martian in play at the start
  // is handled exactly once.
  const std::vector<MartianRef> inPlay = world.martians;
  for (const MartianRef& martian : inPlay) {
    if (std::optional<Pose> bounced = bounceOffWalls(martian->pose, martianWall)) {
      martian->pose = *bounced;
      // A Martian that bounced off a wall skips the obstacle test, so it cannot fall into a crater
      // in this call.
      continue;
    }
    if (touchFirstObstacle(*martian, world) != Contact::InCrater) continue;
    // Both lists must drop it: one feeds the rover's hit test, the other the motion step.
    world.trackedObjects = removeMartian(world.trackedObjects, *martian);
    world.martians = removeMartian(world.martians, *martian);
  }
}
