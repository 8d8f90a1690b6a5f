/*
 * Checks how one vehicle step turns positions into an outcome, from the limits of a single hit
 * test up to whole steps on a small world. The first tests call roverHits, testRoverHits and
 * collectVisibleObjects directly; the fixture tests then run vehicleStep, which moves the bodies,
 * handles the walls and tests the visible objects in list order. A fixture test places the bodies
 * first and sets the flags afterwards, because flagging rebuilds the tracked list from the world
 * as it then stands. Outcomes are read from the returned variant and from the poses left in the
 * world.
 */
#include "physics/vehicle_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "oracles/plain_walks.h"
#include "physics_fixtures.h"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// These give the neighbouring double on either side, so a row can sit one representable step
// inside a limit and tell a strict comparison from a non-strict one.
double below(double v) { return std::nextafter(v, -INFINITY); }
double above(double v) { return std::nextafter(v, INFINITY); }

TEST(TestRoverHits, ThresholdsOfEachKind) {
  const auto martian = makeMartian(0, poseAt(0, 20));
  const WorldObject martianObject = MartianObject{martian};
  const WorldObject home = Home{};
  const WorldObject crater = Crater{{2.0, {10, 10}}};
  const WorldObject boulder = Boulder{{1.0, {-10, -10}}};
  struct Row {
    const char* what;
    const WorldObject* object;
    double x, y;
    bool hit;
  };
  // Each limit is exclusive: at exactly the limit there is no hit. Home and the crater compare the
  // rover's centre with their radius, so (3, -4), at distance 5 from home, misses, and so does x =
  // 12.3, which is 2.3 from the centre of a crater of radius 2. The boulder adds 0.5 for the rover
  // to its own radius 1, so x = -8.5, which is 1.5 from its centre, still misses. Comparisons with
  // NaN are false, so a NaN position hits nothing.
  const Row rows[] = {
      {"Martian exactly 0.9 away", &martianObject, 0.9, 20, false},
      {"Martian just under 0.9 away", &martianObject, below(0.9), 20, true},
      {"Martian on top of the rover", &martianObject, 0, 20, true},
      {"home: centre exactly on the rim", &home, 5.0, 0, false},
      {"home: centre on the rim along a diagonal", &home, 3, -4, false},
      {"home: centre just inside", &home, below(5.0), 0, true},
      {"home: touching is not reaching it", &home, 5.4, 0, false},
      {"crater: centre on the rim", &crater, 12, 10, false},
      {"crater: centre just inside", &crater, below(12.0), 10, true},
      {"crater: rover overlapping but centre outside", &crater, 12.3, 10, false},
      {"boulder: radii sum apart", &boulder, -8.5, -10, false},
      {"boulder: just closer", &boulder, below(-8.5), -10, true},
      {"boulder from below: just closer", &boulder, -10, above(-11.5), true},
      {"NaN rover against a Martian", &martianObject, nan, 20, false},
      {"NaN rover against home", &home, 0, nan, false},
      {"NaN rover against a boulder", &boulder, nan, nan, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(roverHits(*row.object, {row.x, row.y}), row.hit) << row.what;
  }
}

// The rover is at the crater's centre and 0.5 from the Martian, so both would count and the list
// order alone picks the winner. The result is the pointer from the list itself, or null when
// nothing is hit.
TEST(TestRoverHits, FirstHitInListOrderDecides) {
  const auto martian = makeMartian(0, poseAt(10.5, 10));
  const WorldObject martianObject = MartianObject{martian};
  const WorldObject crater = Crater{{2.0, {10, 10}}};
  const WorldObject far = Boulder{{1.0, {30, 30}}};
  EXPECT_EQ(testRoverHits(10, 10, {&far, &martianObject, &crater}), &martianObject);
  EXPECT_EQ(testRoverHits(10, 10, {&crater, &martianObject}), &crater);
  EXPECT_EQ(testRoverHits(10, 10, {}), nullptr);
}

TEST(CollectVisibleObjects, KeepsFlaggedObjectsInOrder) {
  World world = worldWith({{1.0, {10, 0}}}, {{1.0, {0, 10}}});
  // With no Martians, the tracked positions are home 0, crater 1 and boulder 2. The value 7 shows
  // that a flag need not be exactly 1 to count.
  track(world, 0);
  *world.trackedObjects[2].visible = 1;
  *world.trackedObjects[0].visible = 7;
  // An entry without a flag pointer has to be skipped, not dereferenced. It is added before
  // collecting because the results point into this vector, and growing it could move its elements.
  world.trackedObjects.push_back({Boulder{}, nullptr});
  const std::vector<const WorldObject*> visible = collectVisibleObjects(world.trackedObjects);
  ASSERT_EQ(visible.size(), 2u);
  EXPECT_EQ(visible[0], &world.trackedObjects[0].object);
  EXPECT_EQ(visible[1], &world.trackedObjects[2].object);
}

// A still rover and still Martians, so each step tests the poses set here.
class VehicleStepTest : public ::testing::Test {
 protected:
  // Crater at (20, 0) r 2; boulders at (0, 20) r 1 and (1, 21) r 1.
  World world = worldWith({{2.0, {20, 0}}}, {{1.0, {0, 20}}, {1.0, {1, 21}}});

  // Replaces the whole pose, so speed and turn rate return to zero as well.
  void placeRover(double x, double y) { world.vehiclePose = poseAt(x, y); }
  // Call this before flag, which copies the Martians into the tracked list.
  void addMartian(int index, double x, double y) {
    world.martians.push_back(makeMartian(index, poseAt(x, y)));
  }
  /// Flags by tracked position: the Martians first, then home, the crater and the boulders.
  void flag(std::vector<int> flags) {
    // Everything starts unseen, so a short list leaves the remaining objects hidden. The list must
    // not be longer than the tracked one, since the loop indexes without a check.
    track(world, 0);
    for (std::size_t i = 0; i < flags.size(); ++i) *world.trackedObjects[i].visible = flags[i];
  }
};

TEST_F(VehicleStepTest, FatalHitsCarryTheirLetterAndOutcome) {
  struct Row {
    const char* what;
    Vec2 rover;
    FatalHit expected;
  };
  const Row rows[] = {
      {"caught by the Martian", {30, 30.5}, {'K', RunOutcome::KilledByMartian}},
      {"reached home", {1, 1}, {'S', RunOutcome::ReachedHome}},
      {"fell into the crater", {21, 0}, {'C', RunOutcome::CrashedIntoCrater}},
  };
  for (const Row& row : rows) {
    // Each row starts again with one Martian; a second one would push home and the crater one
    // place along, away from their flags.
    world.martians.clear();
    addMartian(0, 30, 30);
    flag({1, 1, 1, 1, 1});
    placeRover(row.rover.x, row.rover.y);
    const StepOutcome outcome = vehicleStep(world);
    ASSERT_TRUE(std::holds_alternative<FatalHit>(outcome)) << row.what;
    EXPECT_EQ(std::get<FatalHit>(outcome), row.expected) << row.what;
  }
}

// At (21.8, 0) the rover is 1.8 from the crater's centre and 0.5 from the Martian, so either would
// end the run if it were flagged. The later positions repeat this for home and for a boulder,
// where the unchanged position shows that there was no bounce either.
TEST_F(VehicleStepTest, UnflaggedObjectsAreNeverHit) {
  addMartian(0, 22.3, 0);
  placeRover(21.8, 0);  // inside the crater and on the Martian
  flag({0, 1, 0, 1, 1});
  EXPECT_TRUE(std::holds_alternative<NoStepEvent>(vehicleStep(world)));
  placeRover(0, 0);
  flag({0, 0, 0, 0, 0});
  EXPECT_TRUE(std::holds_alternative<NoStepEvent>(vehicleStep(world)));
  placeRover(0, 20);
  EXPECT_TRUE(std::holds_alternative<NoStepEvent>(vehicleStep(world)));
  EXPECT_EQ(world.vehiclePose.pos, (Vec2{0, 20}));
}

// The tracked list puts Martians before obstacles and home before craters, and that order settles
// an overlap. In the second world the rover at (3, 0) is 3 from home's centre and 1 from the
// crater's, inside both.
TEST_F(VehicleStepTest, MartianBeforeCraterAndHomeBeforeCrater) {
  addMartian(0, 22.3, 0);
  placeRover(21.8, 0);
  flag({1, 1, 1, 1, 1});
  EXPECT_EQ(std::get<FatalHit>(vehicleStep(world)).letter, 'K');

  World overlap = worldWith({{3.0, {4, 0}}}, {});
  overlap.vehiclePose = poseAt(3, 0);
  track(overlap);
  EXPECT_EQ(std::get<FatalHit>(vehicleStep(overlap)).letter, 'S');
}

// The rover is nearer the second boulder, 0.58 against 0.86 from the first, so a choice by
// distance would fail here. It ends 1.6 from the first boulder's centre, 0.1 beyond the 1.5 at
// which a hit stops.
TEST_F(VehicleStepTest, BoulderBounceUsesTheFirstBoulderAndEndsTheTests) {
  placeRover(0.5, 20.7);  // touching both boulders
  flag({1, 1, 1, 1});
  ASSERT_TRUE(std::holds_alternative<RoverBounced>(vehicleStep(world)));
  const Pose bounced = world.vehiclePose;
  EXPECT_NEAR(std::hypot(bounced.pos.x - 0.0, bounced.pos.y - 20.0), 1.6, 1e-12);
  EXPECT_EQ(bounced.rotRate, 0.0);
}

// The bodies are about 0.32 apart, so a hit test in the first step would have returned the
// Martian's letter. Only in the second step, with the rover back at 49.4, are the hits tested.
TEST_F(VehicleStepTest, WallBounceSkipsTheHitTests) {
  addMartian(0, 49.6, 0);
  placeRover(49.7, 0.3);  // past the wall and on the Martian
  flag({1, 1, 1, 1, 1});
  ASSERT_TRUE(std::holds_alternative<RoverBounced>(vehicleStep(world)));
  EXPECT_DOUBLE_EQ(world.vehiclePose.pos.x, 49.4);
  // The Martian bounced off the wall too, to 49.4; still touching, the next step ends the run.
  EXPECT_EQ(std::get<FatalHit>(vehicleStep(world)).letter, 'K');
}

// The first Martian is 1.5 from the crater's centre and 0.7 from the rover, close enough to catch
// it. It must therefore leave before the hits are tested, and leave both the Martian list and the
// tracked list, or its old entry could still end the run.
TEST_F(VehicleStepTest, MartianLostInACraterCannotCatchTheRover) {
  addMartian(0, 18.5, 0);  // inside the crater
  addMartian(1, 40, 40);
  placeRover(17.8, 0);     // outside the crater, on the first Martian
  flag({1, 1, 1, 1, 1, 1});
  EXPECT_TRUE(std::holds_alternative<NoStepEvent>(vehicleStep(world)));
  ASSERT_EQ(world.martians.size(), 1u);
  EXPECT_EQ(world.martians[0]->index, 1);
  EXPECT_EQ(world.trackedObjects.size(), 1 + world.obstacles.size());
}

TEST_F(VehicleStepTest, MovesTheBodiesFirst) {
  addMartian(0, 30, 30);
  world.martians[0]->control = {0, 1};
  world.control = {0, 1};
  placeRover(-30, -30);
  // With no flags set, nothing can be hit and the step reports no event, while the speeds still
  // show that both bodies moved. An acceleration of 1.0 giving 0.01 corresponds to a step of 0.01
  // s.
  flag({});
  EXPECT_TRUE(std::holds_alternative<NoStepEvent>(vehicleStep(world)));
  EXPECT_DOUBLE_EQ(world.vehiclePose.speed, 0.01);
  EXPECT_DOUBLE_EQ(world.martians[0]->pose.speed, 0.01);
}

TEST_F(VehicleStepTest, AbsurdParametersNeverCrash) {
  world.vehicleParams = MotionParams{0.0, 1.0, -1.0, nan, -INFINITY, INFINITY, 0.0, 0.0};
  world.martianParams = world.vehicleParams;
  // These must be in the world before flag builds the tracked list; the seven flags cover the
  // Martian and six obstacles, the last two being these with a negative and a NaN radius.
  addObstacles(world, {Crater{{-3.0, {-30, -30}}}, Boulder{{nan, {0, 0}}}});
  addMartian(0, 25, 25);
  world.martians[0]->control = {-2, -1};
  world.control = {2, 1};
  placeRover(-40, 40);
  flag({1, 1, 1, 1, 1, 1, 1});
  for (int i = 0; i < 100; ++i) vehicleStep(world);
  // NaN equals nothing, so this also proves that no NaN reached the speed in a hundred steps.
  EXPECT_EQ(world.vehiclePose.speed, 0.0);
}

}  // namespace
