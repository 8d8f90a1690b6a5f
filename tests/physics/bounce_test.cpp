/*
 * Pins the contact predicates, the vector normaliser and the two bounce functions to hand-worked
 * poses. Both bounces reverse and halve the velocity component across the surface, keep the one
 * along it, zero the rotation rate and set the body 0.1 clear of contact. The wall bounce returns
 * an empty optional when no limit is passed, while the circle bounce returns a pose outright, so
 * contact has to be decided before calling it. NaN inputs are followed through each stage, because
 * they must end as no contact or as NaN, not as an invented number.
 */
#include "physics/bounce.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "physics_fixtures.h"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const WallLimit walls = makeWallLimit(10.0);  // size 20: L = 9.5

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

TEST(ContactTests, AreStrictAndFalseOnNaN) {
  struct Row {
    const char* what;
    bool actual;
    bool expected;
  };
  // The nearest double below 0.9 = 0.5 + 0.4, so this row and the one before it differ by a single
  // rounding step and show that the comparison is strict.
  const double justUnder = std::nextafter(0.9, 0.0);
  const Row rows[] = {
      {"centres exactly the sum of the radii apart", circlesTouch({0.9, 0}, 0.5, {0, 0}, 0.4), false},
      {"a hair closer", circlesTouch({justUnder, 0}, 0.5, {0, 0}, 0.4), true},
      {"diagonal 3-4-5 at the sum", circlesTouch({3, 4}, 2.0, {0, 0}, 3.0), false},
      {"NaN coordinate", circlesTouch({nan, 0}, 0.5, {0, 0}, 0.4), false},
      {"NaN radius", circlesTouch({0, 0}, nan, {0, 0}, 0.4), false},
      {"point on the rim", insideCircle({3, 4}, Circle{5.0, origin}), false},
      {"point just inside the rim", insideCircle({std::nextafter(5.0, 0.0), 0}, homeCircle), true},
      {"centre of the circle", insideCircle({1, 1}, Circle{0.5, {1, 1}}), true},
      {"zero radius holds nothing", insideCircle({1, 1}, Circle{0.0, {1, 1}}), false},
      {"NaN point", insideCircle({0, nan}, homeCircle), false},
  };
  for (const Row& row : rows) EXPECT_EQ(row.actual, row.expected) << row.what;
}

TEST(NormaliseOrKeep, ScalesOnlyVectorsAboveTheThreshold) {
  // The odd last digit is what 3 × 0.2 gives in doubles, where 3 / 5 would give 0.6; the exact
  // comparison therefore pins scaling by the reciprocal of the length.
  EXPECT_EQ(normaliseOrKeep({3, 4}), (Vec2{0.6000000000000001, 0.8}));
  EXPECT_EQ(normaliseOrKeep({1e-6, 0}), (Vec2{1e-6, 0}));
  EXPECT_EQ(normaliseOrKeep({0, 0}), (Vec2{0, 0}));
  EXPECT_TRUE(std::isnan(normaliseOrKeep({nan, 1}).x));
}

TEST(BounceOffWalls, HeadOnHalvesTheSpeedAndPushesInside) {
  const Pose start{2.0, 25.0, 0.0, {9.75, 3.0}, {1.0, 0.0}};
  const std::optional<Pose> bounced = bounceOffWalls(start, walls);
  ASSERT_TRUE(bounced.has_value());
  EXPECT_EQ(bounced->speed, 1.0);
  EXPECT_EQ(bounced->rotRate, 0.0);
  EXPECT_EQ(bounced->heading, 180.0);
  EXPECT_EQ(bounced->dirVec, (Vec2{-1.0, 0.0}));
  // 9.4 is the limit 9.5 less the margin of 0.1, however far past the wall the body was.
  EXPECT_DOUBLE_EQ(bounced->pos.x, 9.4);
  EXPECT_EQ(bounced->pos.y, 3.0);
}

TEST(BounceOffWalls, ObliqueKeepsTheAlongComponent) {
  const double s = std::sqrt(0.5);
  // The velocity is (1, 1). Reversing and halving x gives (-0.5, 1), so the speed is sqrt(0.25 +
  // 1) and the heading about 116.6 degrees.
  const Pose start{std::sqrt(2.0), 0.0, 45.0, {9.6, 0.0}, {s, s}};
  const Pose bounced = *bounceOffWalls(start, walls);
  EXPECT_NEAR(bounced.speed, std::sqrt(1.25), 1e-15);
  EXPECT_NEAR(bounced.heading, degrees(std::atan2(1.0, -0.5)), 1e-12);
  EXPECT_GT(bounced.heading, 90.0);
  EXPECT_LT(bounced.heading, 180.0);
}

TEST(BounceOffWalls, PicksTheFirstWallPassedInOrder) {
  struct Row {
    const char* what;
    Vec2 pos;
    bool bounces;
    Vec2 expectedPos;
  };
  // The x limits are tested before the y limits and one bounce handles one wall, so the corner row
  // keeps y = 9.6. A NaN coordinate fails its comparisons, which lets the y wall be found after a
  // NaN x.
  const Row rows[] = {
      {"inside", {0, 0}, false, {}},
      {"exactly on the x limit", {9.5, 0}, false, {}},
      {"exactly on the -y limit", {0, -9.5}, false, {}},
      {"a hair past the x limit", {9.5 + 1e-9, 0}, true, {9.4, 0}},
      {"past -x", {-9.7, 1}, true, {-9.4, 1}},
      {"past -y", {1, -9.7}, true, {1, -9.4}},
      {"past +y", {1, 9.7}, true, {1, 9.4}},
      {"past a corner: the x wall only", {9.6, 9.6}, true, {9.4, 9.6}},
      {"NaN x: the y wall still counts", {nan, 9.6}, true, {nan, 9.4}},
      {"NaN both: no wall", {nan, nan}, false, {}},
  };
  for (const Row& row : rows) {
    const std::optional<Pose> bounced = bounceOffWalls(poseAt(row.pos.x, row.pos.y), walls);
    // Fatal on a mismatch, because the lines below dereference the optional.
    ASSERT_EQ(bounced.has_value(), row.bounces) << row.what;
    if (!row.bounces) continue;
    // NaN never compares equal, even to itself, so the expected x is checked only when it is a
    // number.
    if (!std::isnan(row.expectedPos.x)) {
      EXPECT_DOUBLE_EQ(bounced->pos.x, row.expectedPos.x) << row.what;
    }
    EXPECT_DOUBLE_EQ(bounced->pos.y, row.expectedPos.y) << row.what;
  }
}

TEST(BounceOffWalls, ReflectsEvenABodyMovingAway) {
  // The velocity is already (-2, 0), away from the +x wall, yet x is still reversed and halved to
  // +1; only the position is brought back inside.
  const Pose away{2.0, 0.0, 180.0, {9.75, 0.0}, {-1.0, 0.0}};
  const Pose bounced = *bounceOffWalls(away, walls);
  EXPECT_EQ(bounced.speed, 1.0);
  EXPECT_EQ(bounced.dirVec, (Vec2{1.0, 0.0}));
  EXPECT_EQ(bounced.heading, 0.0);
  EXPECT_DOUBLE_EQ(bounced.pos.x, 9.4);
}

TEST(BounceOffWalls, LowSpeedLeavesAShortOrZeroDirection) {
  const Pose slow{1e-5, 0.0, 0.0, {9.75, 0.0}, {1.0, 0.0}};
  const Pose bounced = *bounceOffWalls(slow, walls);
  EXPECT_DOUBLE_EQ(bounced.speed, 0.5e-5);
  // The reflected velocity is too short to be normalised, so dirVec keeps its length of 5e-6
  // instead of becoming a unit vector, while the heading is still taken from its direction.
  EXPECT_DOUBLE_EQ(bounced.dirVec.x, -0.5e-5);
  EXPECT_EQ(bounced.heading, 180.0);

  const Pose resting = *bounceOffWalls(poseAt(-9.7, 0.0), walls);
  EXPECT_EQ(resting.speed, 0.0);
  // EXPECT_EQ accepts -0.0 as 0.0, so a reversed zero component passes here.
  EXPECT_EQ(resting.dirVec.x, 0.0);
  EXPECT_EQ(resting.dirVec.y, 0.0);
  EXPECT_EQ(resting.heading, 0.0);
  EXPECT_DOUBLE_EQ(resting.pos.x, -9.4);
}

TEST(BounceOffCircle, MartianOffHomeEndsClearOfIt) {
  const double r = -90.0 * std::numbers::pi / 180.0;
  const Pose start{1.0, 12.0, -90.0, {0.0, 5.3}, {std::cos(r), std::sin(r)}};
  ASSERT_TRUE(circlesTouch(start.pos, martianRadius, origin, homeCircle.radius));
  const Pose bounced = bounceOffCircle(start, martianRadius, homeCircle);
  EXPECT_DOUBLE_EQ(bounced.speed, 0.5);
  EXPECT_NEAR(bounced.heading, 90.0, 1e-12);
  EXPECT_EQ(bounced.rotRate, 0.0);
  EXPECT_EQ(bounced.pos.x, 0.0);
  // Home's radius 5, the Martian's 0.4 and the margin 0.1 add up to 5.5.
  EXPECT_DOUBLE_EQ(bounced.pos.y, 5.5);
}

TEST(BounceOffCircle, RoverOffABoulderEndsTheRadiiPlusMarginApart) {
  const Circle boulder{2.0, {10.0, 10.0}};
  const Pose start{1.5, 0.0, 0.0, {8.0, 10.5}, {1.0, 0.0}};
  const Pose bounced = bounceOffCircle(start, roverRadius, boulder);
  const double apart = std::hypot(bounced.pos.x - 10.0, bounced.pos.y - 10.0);
  // 2.0 + 0.5 + 0.1. The start is only about 2.06 from the boulder's centre, so the rover is
  // pushed outward along the line between the centres.
  EXPECT_NEAR(apart, 2.6, 1e-12);
  EXPECT_LT(bounced.speed, 1.5);
}

TEST(BounceOffCircle, CoincidentCentresBarelyMove) {
  const Pose start{1.0, 40.0, 0.0, {3.0, 3.0}, {1.0, 0.0}};
  const Pose bounced = bounceOffCircle(start, martianRadius, Circle{1.0, {3.0, 3.0}});
  // With both centres at one point there is no direction to reflect or push along, so speed,
  // direction and position return unchanged and only the rotation rate is cleared.
  EXPECT_EQ(bounced.speed, 1.0);
  EXPECT_EQ(bounced.dirVec, (Vec2{1.0, 0.0}));
  EXPECT_EQ(bounced.pos, start.pos);
  EXPECT_EQ(bounced.rotRate, 0.0);
}

TEST(BounceOffCircle, NaNSpeedPassesThrough) {
  const Pose start{nan, 0.0, 0.0, {5.3, 0.0}, {1.0, 0.0}};
  const Pose bounced = bounceOffCircle(start, martianRadius, homeCircle);
  EXPECT_TRUE(std::isnan(bounced.speed));
  EXPECT_TRUE(std::isnan(bounced.dirVec.x));
}

}  // namespace
