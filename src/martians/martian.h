#pragma once
// A Martian during a round and the state its behaviour keeps.
#include <cstdint>

#include "mapfile/world.h"

enum class Behaviour { Guard, Pursue, Seek, Wander };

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
  double pi = 0.0;
  double outsideHalfAngle = 0.0;  // the half-angle taken when the arcsine has no value (NaN)
  double piAgain = 0.0;
  TurnTimeParams turnTime;
};

/// What a behaviour keeps for one Martian during one round. The World, the
/// obstacles and the random source are handed to the step, not held here.
struct BehaviourState {
  Behaviour behaviour = Behaviour::Wander;
  SteerParams steer;
  AvoidParams avoid;
  double wanderAngle = 0.0;  // degrees; only the wander behaviour changes it
};

struct Martian {
  double view = 0.0;
  std::int32_t index = 0;
  Pose pose;
  ControlState control = idleControl;
  BehaviourState behaviourState;
};
