/*
 * Builds motion parameters, turn times and poses from a few plain numbers, so that tests state
 * just the values they depend on.
 */
#pragma once
// The Martian parameters that the steering examples use: turn 30, hardTurn 60.
#include <cmath>

#include "mapfile/world.h"
#include "martians/martian.h"

inline MotionParams exampleMotion(double turn = 30.0, double hardTurn = 60.0) {
  MotionParams p;
  p.turn = turn;
  p.hardTurn = hardTurn;
  return p;
}

// The hard turn's reciprocal comes first, 1/60 before 1/30: seconds per degree, not degrees per
// second.
inline TurnTimeParams exampleTurnTime(double turn = 30.0, double hardTurn = 60.0) {
  return {1.0 / hardTurn, 1.0 / turn, exampleMotion(turn, hardTurn)};
}

inline Pose poseAt(double x, double y, double heading, double speed) {
  const double r = heading * 3.14159265358979323846 / 180.0;
  Pose p;
  p.speed = speed;
  p.heading = heading;
  p.pos = {x, y};
  p.dirVec = {std::cos(r), std::sin(r)};
  return p;
}
