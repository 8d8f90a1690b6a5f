/*
 * Steps poses through integrateBody and compares them with hand-worked results. A step moves the
 * rotation rate toward the target chosen by the turn control, by at most rotAccel × dt, and then
 * turns the heading by the new rate. The speed changes by drive or brake less a drag that grows
 * with its square, and stops at zero. The position advances by the mean of the old and new speeds
 * along the mean of the old and new directions. The last test checks that moveBodies gives the
 * rover and the Martians their own parameters and controls.
 */
#include "physics/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <numbers>

#include "physics_fixtures.h"
#include "platform/constants.h"
#include "platform/errors.h"

namespace {

// The literal expectations below assume steps of 0.01 s: an acceleration of 1 adds 0.01 to the
// speed.
constexpr double dt = stepSeconds;

Vec2 unitOf(double degrees) {
  const double r = degrees * std::numbers::pi / 180.0;
  return {std::cos(r), std::sin(r)};
}

// Holds one control for the whole run; the pose is passed by value, so the caller's start stays
// usable for comparison.
Pose stepTimes(Pose pose, const MotionParams& params, ControlState control, int steps) {
  const BodyParams body = makeBodyParams(params);
  for (int i = 0; i < steps; ++i) pose = integrateBody(pose, body, control, dt);
  return pose;
}

void expectPoseNear(const Pose& actual, const Pose& expected, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_NEAR(actual.speed, expected.speed, 1e-12);
  // The rate is compared exactly because it must land on its target without residue; 17 digits
  // tell neighbouring doubles apart when it does not.
  EXPECT_EQ(actual.rotRate, expected.rotRate) << std::setprecision(17) << actual.rotRate;
  EXPECT_NEAR(actual.heading, expected.heading, 1e-12);
  EXPECT_NEAR(actual.pos.x, expected.pos.x, 1e-12);
  EXPECT_NEAR(actual.pos.y, expected.pos.y, 1e-12);
  EXPECT_NEAR(actual.dirVec.x, expected.dirVec.x, 1e-12);
  EXPECT_NEAR(actual.dirVec.y, expected.dirVec.y, 1e-12);
}

Pose movingPose(double speed, double rotRate, double heading, Vec2 pos) {
  return Pose{speed, rotRate, heading, pos, unitOf(heading)};
}

MotionParams turnOf(double turn, double rotAccel) {
  MotionParams p = exampleParams();
  p.turn = turn;
  p.rotAccel = rotAccel;
  return p;
}

// maxSpeed 2, accel 1 (dragK 0.25), brake 2, turn 30, hardTurn 60, rotAccel 100 (1 per step).
TEST(IntegrateBody, OneStepFromKnownPoses) {
  struct Row {
    const char* what;
    Pose start;
    ControlState control;
    Pose expected;
    // Last and with a default, so that only a row needing other parameters has to name them.
    MotionParams params = exampleParams();
  };
  // For the drag row, 1 + (1 - 0.25 × 1²) × 0.01 = 1.0075, and the distance is the mean speed
  // 1.00375 × 0.01. Braking from 0.01 would reach -0.01 and is cut to 0, with the mean speed 0.005
  // still moving the body 0.00005. The heading uses the new rate: from 10 degrees at rate 1 it
  // becomes 10.01.
  const Row rows[] = {
      {"at rest and idle nothing changes", movingPose(0.0, 0.0, 45.0, {1, 2}), {0, 0},
       movingPose(0.0, 0.0, 45.0, {1, 2})},
      {"from rest the drag is zero", movingPose(0.0, 0.0, 0.0, {1, 2}), {0, 1},
       movingPose(0.01, 0.0, 0.0, {1.00005, 2})},
      {"drag grows with the square of the speed", movingPose(1.0, 0.0, 90.0, {0, 0}), {0, 1},
       movingPose(1.0075, 0.0, 90.0, {0, 0.0100375})},
      {"rolling loses only drag", movingPose(2.0, 0.0, 180.0, {0, 0}), {0, 0},
       movingPose(1.99, 0.0, 180.0, {-0.01995, 0})},
      {"braking stops at zero, never reverses", movingPose(0.01, 0.0, 0.0, {0, 0}), {0, -1},
       movingPose(0.0, 0.0, 0.0, {0.00005, 0})},
      {"braking at rest stays at rest", movingPose(0.0, 0.0, 0.0, {3, 3}), {0, -1},
       movingPose(0.0, 0.0, 0.0, {3, 3})},
      {"a left turn raises the rate by rotAccel × dt", movingPose(0.0, 0.0, 10.0, {0, 0}),
       {1, 0}, movingPose(0.0, 1.0, 10.01, {0, 0})},
      {"a hard right turn lowers it the same way", movingPose(0.0, 0.0, 10.0, {0, 0}), {-2, 0},
       movingPose(0.0, -1.0, 9.99, {0, 0})},
      {"the rate falls back toward zero by the same amount", movingPose(0.0, 30.0, 0.0, {0, 0}),
       {0, 0}, movingPose(0.0, 29.0, 0.29, {0, 0})},
      {"a rate within one step of its target takes it", movingPose(0.0, 29.5, 0.0, {0, 0}),
       {1, 0}, movingPose(0.0, 30.0, 0.3, {0, 0})},
      // The gap is exactly m = 2.4, yet r + m lands one ulp short of the target.
      {"a rate exactly one step from its target takes it, not its rounded sum",
       movingPose(0.0, -3.25582153175084, 0.0, {0, 0}), {-1, 0},
       movingPose(0.0, -0.8558215317508401, -0.008558215317508401, {0, 0}),
       turnOf(0.8558215317508401, 240.0)},
  };
  for (const Row& row : rows) {
    expectPoseNear(stepTimes(row.start, row.params, row.control, 1), row.expected, row.what);
  }
}

TEST(IntegrateBody, TurningMovesAlongTheMeanDirection) {
  const Pose start = movingPose(1.0, 30.0, 0.0, {0, 0});
  const Pose after = stepTimes(start, exampleParams(), {1, 0}, 1);
  // The rate is already at its target of 30, so one step turns the heading by 0.3 degrees.
  const Vec2 d = unitOf(0.3);
  const double s = 0.005 * (0.9975 + 1.0);
  EXPECT_NEAR(after.pos.x, 0.5 * (d.x + 1.0) * s, 1e-15);
  EXPECT_NEAR(after.pos.y, 0.5 * d.y * s, 1e-15);
  // The mean of two different unit vectors is shorter than 1, so the body covers slightly less
  // than the mean speed would give on a straight line.
  EXPECT_LT(std::hypot(after.pos.x, after.pos.y), s);
}

TEST(IntegrateBody, RotationReachesTheTargetExactlyAndReturns) {
  Pose pose = movingPose(0.0, 0.0, 0.0, {0, 0});
  const BodyParams body = makeBodyParams(exampleParams());
  for (int i = 1; i <= 30; ++i) {
    pose = integrateBody(pose, body, {1, 0}, dt);
    // The rate climbs by exactly 1 per step; stopping at the first wrong step keeps the log to the
    // failure that matters.
    ASSERT_EQ(pose.rotRate, static_cast<double>(i)) << "step " << i;
  }
  pose = stepTimes(pose, exampleParams(), {1, 0}, 10);
  EXPECT_EQ(pose.rotRate, 30.0);
  pose = stepTimes(pose, exampleParams(), {0, 0}, 30);
  // An exact zero is needed, since any residue would keep turning the heading and rebuilding
  // dirVec in the steps that follow.
  EXPECT_EQ(pose.rotRate, 0.0);
  const Pose still = stepTimes(pose, exampleParams(), {0, 0}, 1);
  EXPECT_EQ(still.heading, pose.heading);
  EXPECT_EQ(still.dirVec, pose.dirVec);
}

TEST(IntegrateBody, SpeedSettlesAtMaxSpeed) {
  const Pose fromRest = stepTimes(movingPose(0.0, 0.0, 0.0, {0, 0}), exampleParams(), {0, 1}, 3000);
  // Drive and drag balance where 0.25 × v² = 1, at v = 2. The 3000 steps are 30 seconds, long
  // enough for the difference to shrink below the tolerance.
  EXPECT_NEAR(fromRest.speed, 2.0, 1e-9);
  // A start speed above maxSpeed (from the map) falls toward it even while accelerating.
  const Pose fast = stepTimes(movingPose(4.0, 0.0, 0.0, {0, 0}), exampleParams(), {0, 1}, 3000);
  EXPECT_NEAR(fast.speed, 2.0, 1e-9);
}

TEST(IntegrateBody, HeadingWrapsAtPlusMinus180) {
  MotionParams spin = exampleParams();
  spin.turn = 100.0;  // 1 degree per step
  // The rate cannot change with no rotational acceleration, so each start pose must already turn
  // at its target of ±100.
  spin.rotAccel = 0.0;
  struct Row {
    const char* what;
    double heading;
    int turn;
    double expected;
  };
  // 179.5 + 1 = 180.5, which becomes -179.5. Wrapping happens only beyond ±180, so both limits are
  // kept as they are and are not folded into one.
  const Row rows[] = {
      {"past 180 wraps to the negative side", 179.5, 1, -179.5},
      {"past -180 wraps to the positive side", -179.5, -1, 179.5},
      {"exactly 180 stays", 179.0, 1, 180.0},
      {"exactly -180 stays", -179.0, -1, -180.0},
  };
  for (const Row& row : rows) {
    Pose start = movingPose(0.0, 100.0 * row.turn, row.heading, {0, 0});
    const Pose after = stepTimes(start, spin, {row.turn, 0}, 1);
    EXPECT_EQ(after.heading, row.expected) << row.what;
    EXPECT_NEAR(after.dirVec.x, unitOf(row.expected).x, 1e-15) << row.what;
  }
}

TEST(IntegrateBody, ShortDirectionIsCarriedWhileTheRateIsZero) {
  // As a bounce that nearly stops the body leaves it.
  const Pose start{1.0, 0.0, 30.0, {5, 5}, {0.001, 0.0}};
  const Pose after = stepTimes(start, exampleParams(), {0, 0}, 1);
  EXPECT_EQ(after.dirVec, start.dirVec);
  EXPECT_EQ(after.heading, 30.0);
  // The position advances by dirVec as it stands, so a length of 0.001 scales the travelled
  // distance by the same factor.
  EXPECT_DOUBLE_EQ(after.pos.x, 5.0 + 0.001 * (0.005 * (0.9975 + 1.0)));
  const Pose zero{1.0, 0.0, 30.0, {5, 5}, {0.0, 0.0}};
  // With a zero direction the body stays put for all 50 steps even though it has speed.
  EXPECT_EQ(stepTimes(zero, exampleParams(), {0, 1}, 50).pos, zero.pos);
  // Once it turns, the direction comes from the heading again.
  const Pose turned = stepTimes(zero, exampleParams(), {1, 0}, 1);
  EXPECT_NEAR(turned.dirVec.x, unitOf(30.01).x, 1e-15);
}

TEST(IntegrateBody, ZeroMaxSpeedStopsTheBodyWithoutNaN) {
  // A drag factor of accel / maxSpeed² would be 1/0, infinity, for the first value and 0/0, NaN,
  // for the second.
  for (double accel : {1.0, 0.0}) {
    MotionParams p = exampleParams();
    p.maxSpeed = 0.0;
    p.accel = accel;
    const Pose start = movingPose(1.0, 0.0, 0.0, {0, 0});
    const Pose first = stepTimes(start, p, {0, 1}, 1);
    EXPECT_EQ(first.speed, 0.0) << accel;
    // The mean of speeds 1 and 0 over 0.01 s: the body stops at the end of the step, not at its
    // start.
    EXPECT_DOUBLE_EQ(first.pos.x, 0.005) << accel;
    // From rest, infinity × 0² would also be NaN, so the later steps matter as much as the first.
    // Turning still works without speed.
    const Pose later = stepTimes(first, p, {1, 1}, 20);
    EXPECT_EQ(later.speed, 0.0) << accel;
    EXPECT_EQ(later.pos, first.pos) << accel;
    EXPECT_GT(later.heading, first.heading) << accel;
  }
}

TEST(IntegrateBody, ControlOutOfRangeIsAnUnmatchedCase) {
  const BodyParams body = makeBodyParams(exampleParams());
  for (ControlState bad : {ControlState{3, 0}, ControlState{-3, 0}, ControlState{0, 2},
                           ControlState{0, -2}}) {
    try {
      integrateBody(Pose{}, body, bad, dt);
      // Reached only when no exception was thrown, which would otherwise let the case pass
      // unnoticed.
      ADD_FAILURE() << bad.turn << "," << bad.accel;
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Match);
    }
  }
}

TEST(MoveBodies, MovesTheRoverWithItsParamsAndEveryMartianWithTheirs) {
  World world = worldWith({}, {});
  // Differs from the rover's acceleration of 1, so swapped parameters would show as 0.01 against
  // 0.03.
  world.martianParams.accel = 3.0;
  world.vehiclePose = poseAt(0, 0);
  world.control = {0, 1};
  world.martians = {makeMartian(0, poseAt(10, 10)), makeMartian(1, poseAt(20, 20))};
  world.martians[0]->control = {0, 1};
  moveBodies(world, makeBodyParams(world.vehicleParams), makeBodyParams(world.martianParams), dt);
  EXPECT_DOUBLE_EQ(world.vehiclePose.speed, 0.01);
  EXPECT_DOUBLE_EQ(world.martians[0]->pose.speed, 0.03);
  EXPECT_EQ(world.martians[1]->pose, poseAt(20, 20));
}

}  // namespace
