/*
 * Advances bodies by one time step from their control state. The turn and accel codes are first
 * mapped to a target rotation rate and an acceleration, then speed and rotation rate are updated,
 * and finally heading and position follow from those. Speed and rate have to come first because
 * the displacement averages the values at both ends of the step. The rover and the Martians share
 * the same integration and differ only in their parameters.
 */
#include "physics/motion.h"

#include <cmath>

#include "mapfile/heading.h"
#include "martians/martian.h"
#include "platform/errors.h"

namespace {

double targetRotation(int turn, const MotionParams& params) {
  switch (turn) {
    case 0: return 0.0;
    case 1: return params.turn;
    case 2: return params.hardTurn;
    case -1: return -params.turn;
    case -2: return -params.hardTurn;
    default: raise(ErrorKind::Match);
  }
}

double acceleration(int accel, const MotionParams& params) {
  switch (accel) {
    case 0: return 0.0;
    case 1: return params.accel;
    case -1: return -params.brake;
    default: raise(ErrorKind::Match);
  }
}

double nextSpeed(double v, double alpha, double dragK, double dt) {
  const double u = (v + alpha * dt) - ((dragK * v) * v) * dt;
  // NaN (an infinite drag on a body at rest) stops the body too.
  return u > 0.0 ? u : 0.0;
}

double nextRotRate(double r, double omega, double rotAccel, double dt) {
  const double m = rotAccel * dt;
  // Landing exactly on the target stops the rate from swinging around it: with rotAccel 120 and dt
  // 0.01 the change is 1.2, so 19 goes straight to 20.
  if (m >= std::fabs(omega - r)) return omega;
  if (r > omega) return r - m;
  return r + m;
}

}  // namespace

BodyParams makeBodyParams(const MotionParams& params) {
  // Drag equals thrust at maxSpeed: accel 2 and maxSpeed 20 give 0.005, and 0.005 * 20 * 20 is 2
  // again.
  const MotionModel model{params.accel / (params.maxSpeed * params.maxSpeed), params};
  return BodyParams{model, params};
}

Pose integrateBody(const Pose& pose, const BodyParams& body, const ControlState& control,
                   double dt) {
  const MotionParams& params = body.params;
  const double omega = targetRotation(control.turn, params);
  const double alpha = acceleration(control.accel, params);
  const double v = pose.speed;
  const double newSpeed = nextSpeed(v, alpha, body.model.dragK, dt);
  const double newRotRate = nextRotRate(pose.rotRate, omega, params.rotAccel, dt);

  double newHeading = pose.heading;
  Vec2 newDir = pose.dirVec;
  Vec2 meanDir = pose.dirVec;
  if (newRotRate != 0.0) {
    newHeading = normaliseHeading(newRotRate * dt + pose.heading);
    newDir = headingVector(newHeading);
    meanDir = Vec2{0.5 * (newDir.x + pose.dirVec.x), 0.5 * (newDir.y + pose.dirVec.y)};
  }

  // Mean speed times dt: going from 10 to 12 in 0.01 s covers 0.11.
  const double s = (0.5 * dt) * (newSpeed + v);
  const Vec2 newPos{pose.pos.x + meanDir.x * s, pose.pos.y + meanDir.y * s};
  return Pose{newSpeed, newRotRate, newHeading, newPos, newDir};
}

void moveBodies(World& world, const BodyParams& roverBody, const BodyParams& martianBody,
                double dt) {
  world.vehiclePose = integrateBody(world.vehiclePose, roverBody, world.control, dt);
  for (const MartianRef& martian : world.martians) {
    martian->pose = integrateBody(martian->pose, martianBody, martian->control, dt);
  }
}
