/*
 * Runs handleMartianObstacles on small worlds and checks the one event each Martian gets per call.
 * A passed wall comes first and ends the matter; otherwise the first touched obstacle in list
 * order decides, where home and boulders bounce the Martian and a crater takes it out of both
 * world.martians and world.trackedObjects. The tests that look at the tracked list fill
 * world.martians before calling track, since the list is built from the Martians and the
 * obstacles.
 */
#include "physics/martian_obstacles.h"

#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixtures.h"

namespace {

// Home; craters at (20, 0), (21, 0) overlapping and (-20, 0); boulders at (6, 0),
// (20, 2.5) and (49.6, 10). Walls at ±49.5.
World obstacleWorld() {
  // Craters precede boulders in the obstacle order, which is why a Martian at (20, 1.5), within
  // reach of both kinds, falls into the crater.
  return worldWith({{2.0, {20, 0}}, {2.0, {21, 0}}, {2.0, {-20, 0}}},
                   {{1.0, {6, 0}}, {1.0, {20, 2.5}}, {1.0, {49.6, 10}}});
}

bool tracksMartian(const World& world, int index) {
  for (const TrackedObject& t : world.trackedObjects) {
    const auto* m = std::get_if<MartianObject>(&t.object);
    if (m != nullptr && m->martian->index == index) return true;
  }
  return false;
}

TEST(HandleMartianObstacles, WithoutMartiansDoesNothing) {
  World world = obstacleWorld();
  track(world);
  handleMartianObstacles(world, makeWallLimit(world.halfSize));
  EXPECT_TRUE(world.martians.empty());
  EXPECT_EQ(world.trackedObjects.size(), world.obstacles.size());
}

TEST(HandleMartianObstacles, ActsOnTheWallOrTheFirstObstacleTouched) {
  struct Row {
    const char* what;
    Vec2 pos;
    bool removed;
    // Read only for rows where the Martian stays in play.
    Vec2 expected;
  };
  // A crater counts the Martian's centre alone, with a strict test: (-18, 0) is exactly 2 from
  // (-20, 0) and stays. Home adds the radius 0.4, so contact ends at 5.4.
  const Row rows[] = {
      {"free space: unchanged", {30, 30}, false, {30, 30}},
      {"past a wall and touching a boulder: the wall only", {49.6, 10.5}, false, {49.4, 10.5}},
      {"touching home", {0, 5.3}, false, {0, 5.5}},
      {"just clear of home", {0, 5.4}, false, {0, 5.4}},
      {"deep inside home is pushed out", {0, 2}, false, {0, 5.5}},
      {"touching home and a boulder: home only", {5.2, 0}, false, {5.5, 0}},
      {"inside a crater and touching a boulder: leaves play", {20, 1.5}, true, {}},
      {"inside two overlapping craters: removed once", {20.5, 0}, true, {}},
      {"on a crater's rim: stays", {-18, 0}, false, {-18, 0}},
  };
  for (const Row& row : rows) {
    World world = obstacleWorld();
    world.martians = {makeMartian(7, Pose{1.0, 20.0, 0.0, row.pos, {1, 0}})};
    track(world);
    // Taken before the call, because a removed Martian can no longer be reached through
    // world.martians.
    const MartianRef martian = world.martians[0];
    handleMartianObstacles(world, makeWallLimit(world.halfSize));
    EXPECT_EQ(world.martians.empty(), row.removed) << row.what;
    EXPECT_EQ(tracksMartian(world, 7), !row.removed) << row.what;
    EXPECT_EQ(world.trackedObjects.size(), world.obstacles.size() + (row.removed ? 0 : 1))
        << row.what;
    if (row.removed) {
      EXPECT_EQ(martian->pose.pos, row.pos) << "keeps its moved pose: " << row.what;
      continue;
    }
    EXPECT_NEAR(martian->pose.pos.x, row.expected.x, 1e-12) << row.what;
    EXPECT_NEAR(martian->pose.pos.y, row.expected.y, 1e-12) << row.what;
  }
}

TEST(HandleMartianObstacles, WallsAreHalfSizeLessTheRoverRadius) {
  World world = obstacleWorld();
  world.halfSize = 10.0;
  // 9.55 lies between 10 - 0.5 and 10 - 0.4, so it counts as past the wall only if the rover's
  // radius is used.
  world.martians = {makeMartian(0, Pose{1.0, 20.0, 0.0, {9.55, 30}, {1, 0}})};
  handleMartianObstacles(world, makeWallLimit(world.halfSize));
  EXPECT_DOUBLE_EQ(world.martians[0]->pose.pos.x, 9.4);
  EXPECT_EQ(world.martians[0]->pose.rotRate, 0.0);
}

TEST(HandleMartianObstacles, EveryMartianIsHandledWhenSeveralLeavePlay) {
  World world = obstacleWorld();
  // Two neighbours in the list leave play, so a loop that skipped an entry after a removal would
  // show up here.
  world.martians = {makeMartian(0, poseAt(20, 0)), makeMartian(1, poseAt(-19, 0)),
                    makeMartian(2, poseAt(0, 5.3)), makeMartian(3, poseAt(49.7, 30))};
  track(world);
  // Keeps the original numbering, since Martian 2 moves to slot 0 once the first two are gone.
  const std::vector<MartianRef> before = world.martians;
  handleMartianObstacles(world, makeWallLimit(world.halfSize));
  ASSERT_EQ(world.martians.size(), 2u);
  EXPECT_EQ(world.martians[0]->index, 2);
  EXPECT_EQ(world.martians[1]->index, 3);
  EXPECT_DOUBLE_EQ(before[2]->pose.pos.y, 5.5);
  EXPECT_DOUBLE_EQ(before[3]->pose.pos.x, 49.4);
  EXPECT_FALSE(tracksMartian(world, 0));
  EXPECT_FALSE(tracksMartian(world, 1));
  // The tracked list keeps its order: remaining Martians, then the obstacles.
  ASSERT_EQ(world.trackedObjects.size(), 2 + world.obstacles.size());
  EXPECT_TRUE(std::holds_alternative<MartianObject>(world.trackedObjects[1].object));
  EXPECT_TRUE(std::holds_alternative<Home>(world.trackedObjects[2].object));
}

}  // namespace
