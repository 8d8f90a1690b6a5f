#pragma once
// A Martian during a round and the state its behaviour keeps.
#include <cstdint>
#include <type_traits>
#include <variant>

#include "mapfile/world.h"

enum class Behaviour { Guard, Pursue, Seek, Wander };

/// The Martians' turn rates prepared once per Martian, so steering multiplies
/// where it would otherwise divide.
struct TurnTimeParams {
  double invHardTurn = 0.0;
  double invTurn = 0.0;
  MotionParams params;
};

struct SteerParams {
  double pi = 0.0;
  TurnTimeParams turnTime;
};

struct AvoidParams {
  double halfAnglePi = 0.0;
  double outOfRangeAngle = 0.0;  // the half-angle taken when the arcsine has no value (NaN)
  double bearingPi = 0.0;
  TurnTimeParams turnTime;
};

// What a behaviour keeps for one Martian during one round. The World, the
// obstacles and the random source are handed to the step, not held here.
struct GuardState {
  SteerParams steer;
  AvoidParams avoid;
  MotionParams params;
};

struct PursueState {
  SteerParams steer;
  AvoidParams avoid;
  MotionParams params;
};

struct SeekState {
  SteerParams steer;
  AvoidParams avoid;
  MotionParams params;
};

struct WanderState {
  SteerParams steer;
  AvoidParams avoid;
  MotionParams params;
  double wanderAngle = 0.0;  // degrees within [-90, 90]; the only state that changes in a round
};

using BehaviourState = std::variant<WanderState, GuardState, PursueState, SeekState>;

struct Martian {
  double view = 0.0;
  std::int32_t index = 0;
  Pose pose;
  ControlState control = idleControl;
  BehaviourState behaviourState;
};

/// The circle an object occupies: a Martian's at its current pose, an obstacle's own.
inline Circle objectCircle(const WorldObject& object) {
  return std::visit(
      [](const auto& item) -> Circle {
        if constexpr (std::is_same_v<std::decay_t<decltype(item)>, MartianObject>) {
          return Circle{martianRadius, item.martian->pose.pos};
        } else {
          return circleOf(item);
        }
      },
      object);
}
