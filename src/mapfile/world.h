#pragma once
// The decoded map and the round's moving parts, shared by every subsystem.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "geometry/shapes.h"
#include "geometry/static_obstacles.h"
#include "platform/sim_time.h"

struct Pose {
  double speed = 0.0;
  double rotRate = 0.0;  // degrees per second
  double heading = 0.0;  // degrees, within [-180, 180]
  Vec2 pos;
  Vec2 dirVec;  // may be shorter than a unit after a bounce that nearly stops the body
  bool operator==(const Pose&) const = default;
};

struct MotionParams {
  double maxSpeed = 0.0;
  double accel = 0.0;
  double brake = 0.0;
  double turn = 0.0;
  double hardTurn = 0.0;
  double rotAccel = 0.0;
  double frontView = 0.0;
  double rearView = 0.0;
  bool operator==(const MotionParams&) const = default;
};

/// Turn in -2..2, accel in -1..1.
struct ControlState {
  int turn = 0;
  int accel = 0;
  bool operator==(const ControlState&) const = default;
};

struct MartianSpec {
  double view = 0.0;
  std::int32_t index = 0;
  std::string behaviour;
  Pose pose;
  bool operator==(const MartianSpec&) const = default;
};

struct RunSpec {
  Pose vehicle;
  std::vector<MartianSpec> martians;
  bool operator==(const RunSpec&) const = default;
};

// A Martian during a round (martians/martian.h). One record per Martian, referred
// to from both the live list and the tracked list.
struct Martian;
using MartianRef = std::shared_ptr<Martian>;

struct MartianObject {
  MartianRef martian;
};
using WorldObject = std::variant<MartianObject, Crater, Boulder, Home>;

/// A round's object with its visible flag; the flag cell is shared with the viewer.
struct TrackedObject {
  WorldObject object;
  std::shared_ptr<int> visible;
};

inline constexpr ControlState idleControl{0, 0};

struct World {
  double halfSize = 0.0;
  SimTime timeLimit = 0;
  MotionParams vehicleParams;
  MotionParams martianParams;
  StaticObstacles obstacles;  // homeBase, craters, boulders, with their grid
  std::vector<RunSpec> runs;  // never empty

  // The round's cells.
  Pose vehiclePose;
  ControlState control = idleControl;
  std::vector<MartianRef> martians;
  std::vector<TrackedObject> trackedObjects;  // the Martians in play, then every obstacle
};
