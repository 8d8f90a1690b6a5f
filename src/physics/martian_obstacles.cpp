#include "physics/martian_obstacles.h"

#include "martians/martian_removal.h"

namespace {

enum class Contact { None, Bounced, InCrater };

// Acts on the first obstacle the Martian touches, in the world's obstacle order.
Contact touchFirstObstacle(Martian& martian, const std::vector<Obstacle>& obstacles) {
  const Pose pose = martian.pose;
  for (const Obstacle& obstacle : obstacles) {
    if (const Crater* crater = std::get_if<Crater>(&obstacle)) {
      if (insideCircle(pose.pos, crater->circle)) return Contact::InCrater;
      continue;
    }
    // Home and the boulders are solid: the Martian bounces off them alike.
    const Circle& solid = std::holds_alternative<Home>(obstacle) ? homeCircle
                                                                 : std::get<Boulder>(obstacle).circle;
    if (!circlesTouch(pose.pos, martianRadius, solid.centre, solid.radius)) continue;
    martian.pose = bounceOffCircle(pose, martianRadius, solid);
    return Contact::Bounced;
  }
  return Contact::None;
}

}  // namespace

void handleMartianObstacles(World& world, const WallLimit& martianWall) {
  // A copy: removals below replace the cell, and every Martian in play at the start
  // is handled exactly once.
  const std::vector<MartianRef> inPlay = world.martians;
  for (const MartianRef& martian : inPlay) {
    if (std::optional<Pose> bounced = bounceOffWalls(martian->pose, martianWall)) {
      martian->pose = *bounced;
      continue;
    }
    if (touchFirstObstacle(*martian, world.obstacles) != Contact::InCrater) continue;
    world.trackedObjects = removeMartian(world.trackedObjects, *martian);
    world.martians = removeMartian(world.martians, *martian);
  }
}
