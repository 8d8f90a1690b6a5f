#include "martians/steering.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "geometry/contact.h"
#include "mapfile/heading.h"

namespace {

double length(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

double sign(double a) {
  if (a > 0.0) return 1.0;
  if (a < 0.0) return -1.0;
  return 0.0;
}

// Where the ray of `pose` enters `circle`, or NaN when it does not within `reach`.
double entryDistance(const Circle& circle, const Pose& pose, double reach) {
  const double t = rayEntry(pose.pos, pose.dirVec, circle);
  if (t > reach) return std::numeric_limits<double>::quiet_NaN();
  return t;
}

// The box every entry of the ray within `reach` lies in.
Box lookAheadQuery(const Pose& pose, double reach) {
  // From a position that is not finite every crossing of an indexed circle is NaN, so
  // the query needs only what every query visits (and a grid edge at worst).
  if (!std::isfinite(pose.pos.x) || !std::isfinite(pose.pos.y)) {
    return discQueryBox(pose.pos, martianRadius);
  }
  const std::optional<Box> ray = rayQueryBox(pose.pos, pose.dirVec, reach, martianRadius);
  // Where no box bounds the rounding every obstacle is tested.
  return ray ? *ray : everywhere;
}

}  // namespace

double proximityWeight(double k, double x) {
  if (x == 0.0) return 0.0;
  if (x < 0.0) return k * std::fabs(x);
  return k / x;
}

SteeringPair blendProposals(const std::vector<SteeringProposal>& proposals) {
  double total = 0.0;
  for (const SteeringProposal& p : proposals) total += p.weight;
  const double divisor = total > 1.0 ? total : 1.0;
  double sumAngle = 0.0;
  double sumAccel = 0.0;
  for (const SteeringProposal& p : proposals) {
    sumAngle += p.weight * p.pair.angle;
    sumAccel += p.weight * p.pair.accel;
  }
  const double scale = 1.0 / divisor;
  return {sumAngle * scale, sumAccel * scale};
}

double estimateTurnTime(double angle, const TurnTimeParams& ttp) {
  const double m = std::fabs(angle);
  if (m < turnDeadZone) return 0.0;
  if (m < ttp.params.hardTurn) return m * ttp.invTurn;
  return m * ttp.invHardTurn;
}

double approachAccel(double distance, double angle, double speed, const TurnTimeParams& ttp) {
  if (speed < minSteerSpeed) return 1.0;
  const double tReach = distance / speed;
  const double tTurn = estimateTurnTime(angle, ttp);
  if (tReach > brakeMargin * tTurn) return 1.0;
  if (tReach > tTurn) return 0.0;
  return -1.0;
}

SteeringPair steerToTarget(Vec2 target, const Pose& pose, const SteerParams& params) {
  const double dx = target.x - pose.pos.x;
  const double dy = target.y - pose.pos.y;
  const double bearing = std::atan2(dy, dx) * 180.0 / params.pi;
  const double rel = normaliseHeading(bearing - pose.heading);
  return {rel, approachAccel(length(dx, dy), rel, pose.speed, params.turnTime)};
}

ControlState toControlCommand(double angle, double accel, const MotionParams& params) {
  int accelValue = 0;
  if (accel < -accelDeadZone) {
    accelValue = -1;
  } else if (accel > accelDeadZone) {
    accelValue = 1;
  }
  const double m = std::fabs(angle);
  int turnValue = 0;
  if (m > params.turn) {
    turnValue = 2 * static_cast<int>(sign(angle));
  } else if (m > turnDeadZone) {
    turnValue = static_cast<int>(sign(angle));
  }
  return {turnValue, accelValue};
}

Circle lookAheadCircle(const Obstacle& obstacle) {
  Circle circle = obstacleCircle(obstacle);
  if (!std::holds_alternative<Crater>(obstacle)) circle.radius = circle.radius + martianRadius;
  return circle;
}

std::optional<Circle> findObstacleAhead(const StaticObstacles& obstacles, const Pose& pose) {
  const double reach = lookAheadTime * pose.speed;
  if (reach < 0.0) return std::nullopt;  // every entry lies beyond a negative reach
  std::size_t bestIndex = obstacles.size();
  double bestDistance = 0.0;
  obstacles.forEachNear(lookAheadQuery(pose, reach), [&](std::uint32_t i) {
    const double t = entryDistance(lookAheadCircle(obstacles[i]), pose, reach);
    if (std::isnan(t)) return;
    // The nearest entry; of equal ones the earlier obstacle, as the walk in order keeps,
    // whatever order the obstacles come in.
    const bool earlierTie = bestDistance == t && i < bestIndex;
    if (bestIndex != obstacles.size() && !(bestDistance > t) && !earlierTie) return;
    bestIndex = i;
    bestDistance = t;
  });
  if (bestIndex == obstacles.size()) return std::nullopt;
  return lookAheadCircle(obstacles[bestIndex]);
}

SteeringPair steerAroundObstacle(const Circle& circle, const Pose& pose, const AvoidParams& params) {
  const double dx = circle.centre.x - pose.pos.x;
  const double dy = circle.centre.y - pose.pos.y;
  const double d = length(dx, dy);
  const double s = (circle.radius + avoidClearance) / d;
  // The arcsine in its atan2 form, which rounds differently from std::asin.
  const double half = (s >= -1.0 && s <= 1.0)
                          ? std::atan2(s, std::sqrt(1.0 - s * s)) * 180.0 / params.halfAnglePi
                          : params.outOfRangeAngle;
  const double bearing = std::atan2(dy, dx) * 180.0 / params.bearingPi;
  // Normalised so that the side chosen does not depend on where the ±180 seam lies.
  const double rel = normaliseHeading(pose.heading - bearing);
  const double angle = rel < 0.0 ? -(rel + half) : half - rel;
  return {angle, approachAccel(d, angle, pose.speed, params.turnTime)};
}

ControlState steerWithLookAhead(const Pose& pose, const SteeringProposal& main, double k,
                                const StaticObstacles& obstacles,
                                const AvoidParams& avoid, const MotionParams& params) {
  const double turned = pose.heading + main.pair.angle;
  Pose lookAhead;
  lookAhead.speed = pose.speed;
  lookAhead.rotRate = 0.0;
  lookAhead.heading = normaliseHeading(turned);
  lookAhead.pos = pose.pos;
  lookAhead.dirVec = headingVector(turned);
  SteeringProposal avoidance;
  if (const std::optional<Circle> circle = findObstacleAhead(obstacles, lookAhead)) {
    const double d = length(circle->centre.x - pose.pos.x, circle->centre.y - pose.pos.y);
    avoidance = {proximityWeight(k, d), steerAroundObstacle(*circle, pose, avoid)};
  }
  const SteeringPair blended = blendProposals({main, avoidance});
  return toControlCommand(blended.angle, blended.accel, params);
}
