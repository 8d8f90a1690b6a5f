#pragma once
// The fixed-step motion of the rover and the Martians.
#include "mapfile/world.h"

struct MotionModel {
  double dragK = 0.0;  // accel / maxSpeed²: keeps a body that keeps accelerating near maxSpeed
  MotionParams params;
};

struct BodyParams {
  MotionModel model;
  MotionParams params;
};

/// The body parameters of one kind of body, made once per round.
BodyParams makeBodyParams(const MotionParams& params);

/// The pose after one step of dt seconds under `control`; raises Match for a turn
/// outside -2..2 or an accel outside -1..1.
Pose integrateBody(const Pose& pose, const BodyParams& body, const ControlState& control, double dt);

/// Moves the rover, then every Martian in play, storing each new pose in its cell.
void moveBodies(World& world, const BodyParams& roverBody, const BodyParams& martianBody,
                double dt);
