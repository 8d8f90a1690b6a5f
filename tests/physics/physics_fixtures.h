#pragma once
// Small worlds and poses for the physics tests.
#include <memory>
#include <utility>
#include <vector>

#include "mapfile/world.h"
#include "martians/martian.h"

inline Pose poseAt(double x, double y, Vec2 dir = {1.0, 0.0}, double heading = 0.0,
                   double speed = 0.0) {
  return Pose{speed, 0.0, heading, Vec2{x, y}, dir};
}

inline MartianRef makeMartian(int index, Pose pose) {
  auto martian = std::make_shared<Martian>();
  martian->index = index;
  martian->pose = pose;
  return martian;
}

inline MotionParams exampleParams() {
  MotionParams p;
  p.maxSpeed = 2.0;
  p.accel = 1.0;
  p.brake = 2.0;
  p.turn = 30.0;
  p.hardTurn = 60.0;
  p.rotAccel = 100.0;
  return p;
}

/// A world of size 100 with home, one crater per entry of `craters`, then the boulders.
inline World worldWith(std::vector<Circle> craters, std::vector<Circle> boulders) {
  World world;
  world.halfSize = 50.0;
  world.vehicleParams = exampleParams();
  world.martianParams = exampleParams();
  std::vector<Obstacle> obstacles{homeBase};
  for (const Circle& c : craters) obstacles.push_back(Crater{c});
  for (const Circle& b : boulders) obstacles.push_back(Boulder{b});
  world.obstacles = StaticObstacles(std::move(obstacles));
  return world;
}

/// The world with `more` obstacles after its own.
inline void addObstacles(World& world, const std::vector<Obstacle>& more) {
  std::vector<Obstacle> obstacles = world.obstacles.list();
  obstacles.insert(obstacles.end(), more.begin(), more.end());
  world.obstacles = StaticObstacles(std::move(obstacles));
}

/// The round's tracked list: the Martians first, then the obstacles, all with `visible`.
inline void track(World& world, int visible = 1) {
  world.trackedObjects.clear();
  for (const MartianRef& m : world.martians) {
    world.trackedObjects.push_back({MartianObject{m}, std::make_shared<int>(visible)});
  }
  for (const Obstacle& o : world.obstacles) {
    WorldObject object = std::visit([](const auto& v) -> WorldObject { return v; }, o);
    world.trackedObjects.push_back({object, std::make_shared<int>(visible)});
  }
}
