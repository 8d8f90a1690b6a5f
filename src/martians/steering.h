#pragma once
// The steering primitives the behaviours share: steering pairs, their weighted
// blend, steering toward a point, obstacle look-ahead and avoidance, and the
// final control command. All pure.
#include <optional>
#include <vector>

#include "mapfile/world.h"
#include "martians/martian.h"

/// An angle in degrees relative to the heading (positive to the left) and an
/// acceleration demand (1 speed up, 0 coast, -1 brake; blends lie between).
struct SteeringPair {
  double angle = 0.0;
  double accel = 0.0;
  bool operator==(const SteeringPair&) const = default;
};

struct SteeringProposal {
  double weight = 0.0;
  SteeringPair pair;
};

constexpr double turnDeadZone = 0.1;
constexpr double minSteerSpeed = 0.1;
constexpr double brakeMargin = 1.5;
constexpr double accelDeadZone = 0.01;
constexpr double lookAheadTime = 5.0;
constexpr double avoidClearance = 0.1;
constexpr double avoidWeight = 10.0;

/// 0 at x = 0, k·|x| below it, k / x above it.
double proximityWeight(double k, double x);

/// The weighted sum of the pairs, divided by the total weight once it exceeds 1.
SteeringPair blendProposals(const std::vector<SteeringProposal>& proposals);

/// Seconds to turn by `angle` degrees: none inside the dead zone, hard rate from hardTurn on.
double estimateTurnTime(double angle, const TurnTimeParams& ttp);

/// 1.0, 0.0 or -1.0 by comparing the time to cover `distance` with the turn time.
double approachAccel(double distance, double angle, double speed, const TurnTimeParams& ttp);

/// Turn toward `target` (relative angle within [-180, 180]) and the approach acceleration.
SteeringPair steerToTarget(Vec2 target, const Pose& pose, const SteerParams& params);

/// The ControlState for a steering pair; NaN ends in turn 0 or accel 0.
ControlState toControlCommand(double angle, double accel, const MotionParams& params);

/// The circle a Martian's centre must not enter: a solid obstacle's grown by martianRadius,
/// a crater's own.
Circle lookAheadCircle(const Obstacle& obstacle);

/// The look-ahead circle of the nearest obstacle that the ray of 5 s at the
/// pose's speed enters, earlier in the list on a tie.
std::optional<Circle> findObstacleAhead(const StaticObstacles& obstacles, const Pose& pose);

/// A pair that turns toward a tangent of `circle`: the direction bearing + half-angle
/// when the normalised heading − bearing is 0 or more, bearing − half-angle when it
/// is negative; NaN angle when the Martian is closer than the radius + clearance.
SteeringPair steerAroundObstacle(const Circle& circle, const Pose& pose, const AvoidParams& params);

/// Looks ahead along the heading turned by the main proposal's angle, blends in
/// the avoidance of the first obstacle there (weight k / its centre distance),
/// and turns the blend into a ControlState.
ControlState steerWithLookAhead(const Pose& pose, const SteeringProposal& main, double k,
                                const StaticObstacles& obstacles,
                                const AvoidParams& avoid, const MotionParams& params);
