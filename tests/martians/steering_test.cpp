/*
 * Pins the steering calculations to hand-worked numbers. The first tests take single stages:
 * weighting, blending, the angle and acceleration toward a target, turn times and the mapping to a
 * control command. Later ones find an obstacle on a ray and pass it on a tangent. The last two run
 * the stages together: turn the course, search along it, blend in the avoidance pair and derive
 * the command. Angles are in degrees relative to the heading, left positive.
 */
#include "martians/steering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "test_params.h"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const SteerParams steer{std::numbers::pi, exampleTurnTime()};
// The second field is NaN, so arithmetic drawing on it would spread NaN into the result, and the
// numeric comparisons below would reject that.
const AvoidParams avoid{std::numbers::pi, nan, std::numbers::pi, exampleTurnTime()};

// A positive second argument divides the first: 10 / 4 = 2.5 and 50 / 0.5 = 100. Zero has its own
// result, 0, where a division would give infinity, and NaN passes through.
TEST(ProximityWeight, ZeroNegativeAndPositive) {
  EXPECT_EQ(proximityWeight(10.0, 4.0), 2.5);
  EXPECT_EQ(proximityWeight(10.0, 0.0), 0.0);
  EXPECT_EQ(proximityWeight(1.0, -3.0), 3.0);
  EXPECT_EQ(proximityWeight(50.0, 0.5), 100.0);
  EXPECT_TRUE(std::isnan(proximityWeight(1.0, nan)));
}

// Dividing by the total weight happens above 1 and not below. At 0.75 the angle is 0.25·40 − 0.5·8
// = 6; at 4.0 it is (10 − 60) / 4 = −12.5. Dividing at 0.2 too would give a faint lone proposal
// its full effect.
TEST(BlendProposals, NormalisesOnlyAboveTotalWeightOne) {
  struct Case {
    const char* what;
    std::vector<SteeringProposal> proposals;
    SteeringPair expected;
  };
  const Case cases[] = {
      {"total 0.75 is a plain weighted sum", {{0.25, {40.0, 1.0}}, {0.5, {-8.0, -1.0}}}, {6.0, -0.25}},
      {"total 4.0 divides", {{1.0, {10.0, 1.0}}, {3.0, {-20.0, -1.0}}}, {-12.5, -0.5}},
      {"a lone 0.2 contributes a fifth", {{0.2, {30.0, 1.0}}, {0.0, {-10.0, -1.0}}}, {0.2 * 30.0, 0.2}},
      {"weight 1 with the zero pair is exact", {{1.0, {17.3, -0.7}}, {0.0, {0.0, 0.0}}}, {17.3, -0.7}},
  };
  for (const Case& c : cases) {
    const SteeringPair got = blendProposals(c.proposals);
    EXPECT_DOUBLE_EQ(got.angle, c.expected.angle) << c.what;
    EXPECT_DOUBLE_EQ(got.accel, c.expected.accel) << c.what;
  }
}

// The acceleration weighs the time to reach the target (distance / speed) against the time to turn
// to it. Behind: 10 / 5 = 2 s is less than 180 / 60 = 3 s, so brake. Left: 2 s lies between the
// turn's 1.5 s and 1.5 times that, so coast. Above that band it speeds up, as it does below speed
// 0.1 whatever the times are.
TEST(SteerToTarget, AngleAndAcceleration) {
  struct Case {
    const char* what;
    Vec2 target;
    double heading;
    double speed;
    SteeringPair expected;
  };
  const Case cases[] = {
      {"straight ahead speeds up", {10, 0}, 0, 5, {0.0, 1.0}},
      {"behind brakes: reach 2 s, turn 3 s", {-10, 0}, 0, 5, {180.0, -1.0}},
      {"left coasts: 2 s is not above 2.25 s", {0, 10}, 0, 5, {90.0, 0.0}},
      {"right mirrors left", {0, -10}, 0, 5, {-90.0, 0.0}},
      {"below minimum speed always speeds up", {0, 10}, 0, 0.05, {90.0, 1.0}},
      {"at exactly minimum speed the rule applies", {0, 10}, 0, 0.1, {90.0, 1.0}},
      {"at exactly minimum speed a target behind brakes: reach 2 s, turn 3 s", {-0.2, 0}, 0, 0.1,
       {180.0, -1.0}},
      {"reach exactly 1.5 turn times coasts: 2.25 s against 1.5 s", {0, 11.25}, 0, 5, {90.0, 0.0}},
      {"target on the Martian: bearing 0, reach 0", {0, 0}, 45, 1, {-45.0, -1.0}},
  };
  for (const Case& c : cases) {
    const SteeringPair got = steerToTarget(c.target, poseAt(0, 0, c.heading, c.speed), steer);
    EXPECT_NEAR(got.angle, c.expected.angle, 1e-12) << c.what;
    EXPECT_EQ(got.accel, c.expected.accel) << c.what;
  }
}

TEST(SteerToTarget, RelativeAngleCrossesTheSeam) {
  const Pose pose = poseAt(0, 0, 170, 1);
  const double r = -170.0 * std::numbers::pi / 180.0;
  // Bearing −170 minus heading 170 is −340, which must wrap to a left turn of 20.
  const SteeringPair got = steerToTarget({10 * std::cos(r), 10 * std::sin(r)}, pose, steer);
  EXPECT_NEAR(got.angle, 20.0, 1e-9);
}

TEST(EstimateTurnTime, DeadZoneAndRates) {
  const TurnTimeParams ttp = exampleTurnTime();
  EXPECT_EQ(estimateTurnTime(0.09, ttp), 0.0);
  // The dead zone excludes 0.1 itself, and from 60 on the faster rate applies, so 60° takes 1 s
  // while 59° takes nearly 2 s. The products repeat the stored reciprocals of exampleTurnTime,
  // because EXPECT_EQ allows no rounding difference from writing 59.0 / 30.0.
  EXPECT_EQ(estimateTurnTime(0.1, ttp), 0.1 * (1.0 / 30.0));
  EXPECT_EQ(estimateTurnTime(-59.0, ttp), 59.0 * (1.0 / 30.0));
  EXPECT_EQ(estimateTurnTime(60.0, ttp), 60.0 * (1.0 / 60.0));
  EXPECT_TRUE(std::isnan(estimateTurnTime(nan, ttp)));
  EXPECT_EQ(approachAccel(10.0, nan, 5.0, ttp), -1.0);
}

// Both thresholds are strict: an angle beyond `turn` gives ±2, one beyond 0.1 gives ±1, and
// acceleration must pass ±0.01. The hard turn takes precedence over the dead zone, as 0.07 with a
// turn of 0.05 shows. NaN meets no threshold and so yields 0 for its own half of the command,
// leaving the other half intact.
TEST(ToControlCommand, ThresholdsAndNaN) {
  struct Case {
    const char* what;
    double angle;
    double accel;
    double turn;
    ControlState expected;
  };
  const Case cases[] = {
      {"45 is a hard left", 45, 0, 30, {2, 0}},
      {"-45 is a hard right", -45, 0, 30, {-2, 0}},
      {"30 is not above turn", 30, 0, 30, {1, 0}},
      {"20 left", 20, 0, 30, {1, 0}},
      {"-20 right", -20, 0, 30, {-1, 0}},
      {"0.1 is in the dead zone", 0.1, 0, 30, {0, 0}},
      {"0.11 turns", 0.11, 0, 30, {1, 0}},
      {"accel 0.01 coasts", 0, 0.01, 30, {0, 0}},
      {"accel -0.01 coasts", 0, -0.01, 30, {0, 0}},
      {"accel 0.02 speeds up", 0, 0.02, 30, {0, 1}},
      {"accel -0.011 brakes", 0, -0.011, 30, {0, -1}},
      {"guard's -2 brakes", 0, -2.0, 30, {0, -1}},
      {"NaN angle goes straight", nan, 1.0, 30, {0, 1}},
      {"NaN accel coasts", 20, nan, 30, {1, 0}},
      {"turn below the dead zone catches small angles", 0.07, 0, 0.05, {2, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toControlCommand(c.angle, c.accel, exampleMotion(c.turn)), c.expected) << c.what;
  }
}

// The search ray is five times the speed long: speed 2 reaches 10, speed 0.9 reaches 4.5 and
// misses home, whose rim lies 10 − 5.4 = 4.6 away. Home and boulders are enlarged by 0.4, craters
// are not. A circle must be entered from outside or on its rim, so one around the start is no hit,
// while a rim touched at exactly the reach is.
TEST(FindObstacleAhead, NearestEnteredCircleWithinReach) {
  const Obstacle home = homeBase;
  const Obstacle boulder = Boulder{{1.0, {0, 5}}};
  const Obstacle crater = Crater{{2.0, {0, 5}}};
  const Obstacle craterAtHomeEdge = Crater{{5.4, {0, 0}}};
  // Both entered at t = 2 exactly: the crater's rim and the boulder's enlarged rim meet at (0, 8).
  const Obstacle craterAtEight = Crater{{3.0, {0, 5}}};
  const Obstacle boulderAtEight = Boulder{{2.1, {0, 5.5}}};
  struct Case {
    const char* what;
    std::vector<Obstacle> obstacles;
    Vec2 pos;
    Vec2 dir;
    double speed;
    std::optional<Circle> expected;
  };
  const Case cases[] = {
      {"home entered at 4.6 within 10", {home}, {0, 10}, {0, -1}, 2, Circle{5.4, origin}},
      {"home beyond a 4.5 ray", {home}, {0, 10}, {0, -1}, 0.9, std::nullopt},
      {"nearer boulder, enlarged", {home, boulder}, {0, 10}, {0, -1}, 2, Circle{1.4, {0, 5}}},
      {"crater keeps its own radius", {home, crater}, {0, 10}, {0, -1}, 2, Circle{2.0, {0, 5}}},
      {"inside home's circle", {home}, {0, 3}, {0, -1}, 2, std::nullopt},
      {"heading away", {home}, {0, 10}, {0, 1}, 2, std::nullopt},
      {"touching at exactly the reach", {home}, {5.4, 10}, {0, -1}, 2, Circle{5.4, origin}},
      {"a tie keeps the earlier", {home, craterAtHomeEdge}, {0, 10}, {0, -1}, 2, Circle{5.4, origin}},
      {"a tie keeps the earlier crater", {craterAtHomeEdge, home}, {0, 10}, {0, -1}, 2,
       Circle{5.4, origin}},
      {"a tie of different circles keeps the earlier", {craterAtEight, boulderAtEight}, {0, 10},
       {0, -1}, 2, Circle{3.0, {0, 5}}},
      {"negative speed finds nothing", {home}, {0, 10}, {0, -1}, -2, std::nullopt},
      {"speed 0 on the rim pointing in", {home}, {0, 5.4}, {0, -1}, 0, Circle{5.4, origin}},
      {"no obstacles", {}, {0, 10}, {0, -1}, 2, std::nullopt},
      {"NaN position", {home}, {nan, 10}, {0, -1}, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    // The heading stays unset here, since the ray's direction comes from dirVec.
    Pose pose;
    pose.pos = c.pos;
    pose.dirVec = c.dir;
    pose.speed = c.speed;
    EXPECT_EQ(findObstacleAhead(StaticObstacles(c.obstacles), pose), c.expected) << c.what;
  }
}

// The turn goes to the tangent that needs the smaller angle. For the circle at (5, 0.5) the
// bearing is 5.711° and the half angle 17.368°, so the right tangent, at −11.658°, beats the left
// one at 23.079°. Dead ahead both are equal and left wins.
TEST(SteerAroundObstacle, TangentOnTheFarSide) {
  struct Case {
    const char* what;
    Circle circle;
    double heading;
    double speed;
    double angle;
    double accel;
  };
  const Case cases[] = {
      {"obstacle slightly left: turn right", {1.4, {5, 0.5}}, 0, 5, -11.658, 1.0},
      {"obstacle slightly right: turn left", {1.4, {5, -0.5}}, 0, 5, 11.658, 1.0},
      {"straight ahead: turn left", {1.4, {5, 0}}, 0, 5, 17.458, 1.0},
  };
  for (const Case& c : cases) {
    const SteeringPair got = steerAroundObstacle(c.circle, poseAt(0, 0, c.heading, c.speed), avoid);
    EXPECT_NEAR(got.angle, c.angle, 1e-3) << c.what;
    EXPECT_EQ(got.accel, c.accel) << c.what;
  }
}

// The arcsine is taken as atan2(s, √(1 − s²)); std::asin differs from it in the
// last bit for about one argument in five, and does for this one (s = 0.3).
TEST(SteerAroundObstacle, HalfAngleIsTheArcsineAsAtan2) {
  const double s = (1.4 + avoidClearance) / 5.0;
  const double half = std::atan2(s, std::sqrt(1.0 - s * s)) * 180.0 / std::numbers::pi;
  const SteeringPair got = steerAroundObstacle({1.4, {5, 0}}, poseAt(0, 0, 0, 5), avoid);
  // Compared bit for bit, so reordering the factors in `half` could break the test through
  // rounding alone.
  EXPECT_EQ(got.angle, half);
}

// Headings on either side of the ±180 seam, obstacle 10° to one side: the
// choice of side must not depend on where the seam lies.
TEST(SteerAroundObstacle, MirrorImagesAcrossTheSeam) {
  const auto at = [](double bearing) {
    const double r = bearing * std::numbers::pi / 180.0;
    return Vec2{10 * std::cos(r), 10 * std::sin(r)};
  };
  // Each obstacle is 10° off the heading and its half angle is asin((0.9 + 0.1) / 10) = 5.739°,
  // which leaves a turn of 4.261° to one side or the other.
  const SteeringPair left = steerAroundObstacle({0.9, at(-175)}, poseAt(0, 0, 175, 5), avoid);
  const SteeringPair right = steerAroundObstacle({0.9, at(175)}, poseAt(0, 0, -175, 5), avoid);
  const SteeringPair awayFromSeam = steerAroundObstacle({0.9, at(10)}, poseAt(0, 0, 0, 5), avoid);
  EXPECT_NEAR(left.angle, 10.0 - 5.739, 1e-3);
  EXPECT_NEAR(right.angle, -left.angle, 1e-9);
  EXPECT_NEAR(awayFromSeam.angle, left.angle, 1e-9);
  EXPECT_EQ(left.accel, 1.0);
  EXPECT_EQ(right.accel, 1.0);
  EXPECT_EQ(toControlCommand(left.angle, left.accel, exampleMotion()), (ControlState{1, 1}));
}

// The centre is 1.45 away, outside the circle but within its radius plus clearance, 1.5. The sine
// would exceed 1, so there is no tangent and the angle is NaN. The acceleration stays a number:
// braking at speed 5, speeding up below the minimum speed.
TEST(SteerAroundObstacle, TooCloseGivesNaNAngle) {
  const SteeringPair moving = steerAroundObstacle({1.4, {1.45, 0}}, poseAt(0, 0, 0, 5), avoid);
  EXPECT_TRUE(std::isnan(moving.angle));
  EXPECT_EQ(moving.accel, -1.0);
  const SteeringPair slow = steerAroundObstacle({1.4, {1.45, 0}}, poseAt(0, 0, 0, 0.05), avoid);
  EXPECT_TRUE(std::isnan(slow.angle));
  EXPECT_EQ(slow.accel, 1.0);
  EXPECT_EQ(toControlCommand(moving.angle, moving.accel, exampleMotion()), (ControlState{0, -1}));
}

TEST(SteerWithLookAhead, SearchesAlongTheTurnedCourse) {
  const StaticObstacles ahead({Boulder{{1.0, {5, 0}}}});
  const Pose pose = poseAt(0, 0, 0, 5);
  // Turning away by 60°: the boulder on the current heading is ignored.
  EXPECT_EQ(steerWithLookAhead(pose, {1.0, {60.0, 1.0}}, avoidWeight, ahead, avoid, exampleMotion()),
            (ControlState{2, 1}));
  // Going straight: avoidance weight 10/5 = 2, blend (1·(0, 1) + 2·(17.458, 1)) / 3.
  EXPECT_EQ(steerWithLookAhead(pose, {1.0, {0.0, 1.0}}, avoidWeight, ahead, avoid, exampleMotion()),
            (ControlState{1, 1}));
  // A boulder off the current heading, on the turned course, is avoided: the
  // avoidance pair (72.54, -1) at weight 2 turns the coasting into braking.
  const StaticObstacles left({Boulder{{1.0, {0, 5}}}});
  // The avoidance angle is measured from the current heading, not the turned course: 90 − 17.46 =
  // 72.54. The blended acceleration is (1 − 2) / 3, about −0.33, hence the brake.
  EXPECT_EQ(steerWithLookAhead(pose, {1.0, {90.0, 1.0}}, avoidWeight, left, avoid, exampleMotion()),
            (ControlState{2, -1}));
}

TEST(SteerWithLookAhead, LookAheadHeadingWrapsAtTheSeam) {
  // Heading 170 turned by 20 looks along -170 (the direction of 190). A crater
  // there that the Martian nearly touches gives a NaN avoidance angle: turn 0.
  const double r = -170.0 * std::numbers::pi / 180.0;
  // With a radius of 4.95 plus 0.1 clearance against a distance of 5, no tangent exists. The NaN
  // survives the blend and ends as turn 0.
  const StaticObstacles there({Crater{{4.95, {5 * std::cos(r), 5 * std::sin(r)}}}});
  const Pose pose = poseAt(0, 0, 170, 5);
  const SteeringProposal main{1.0, {20.0, 1.0}};
  EXPECT_EQ(steerWithLookAhead(pose, main, avoidWeight, StaticObstacles(), avoid, exampleMotion()),
            (ControlState{1, 1}));
  EXPECT_EQ(steerWithLookAhead(pose, main, avoidWeight, there, avoid, exampleMotion()),
            (ControlState{0, -1}));
}

}  // namespace
