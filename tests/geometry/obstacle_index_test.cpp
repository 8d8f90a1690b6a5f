/*
 * Checks which obstacles ObstacleIndex offers to a query box, and which ones it hands to every
 * query instead of placing by position. The helpers build layouts whose numbering is known in
 * advance, an index is built over each, and near gathers the numbers it visits. A query may visit
 * obstacles that it does not touch, so the small queries are held to an upper bound, while the
 * wide ones must reach every obstacle.
 */
#include "geometry/obstacle_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The home base takes number 0, so the boulder in column c and row r has number 1 + c + side * r.
std::vector<Obstacle> lattice(int side, double spacing, double radius) {
  std::vector<Obstacle> obstacles{homeBase};
  for (int i = 0; i < side * side; ++i) {
    obstacles.push_back(Boulder{{radius, {spacing * (i % side), spacing * (i / side)}}});
  }
  return obstacles;
}

// Points spaced along the line y = 3: a grid one cell high.
std::vector<Obstacle> onALine(int count, double spacing) {
  std::vector<Obstacle> obstacles;
  for (int i = 0; i < count; ++i) obstacles.push_back(Boulder{{0.0, {spacing * i, 3.0}}});
  return obstacles;
}

// The set merges repeated visits, so its size counts distinct obstacles and a number reported
// twice goes unnoticed.
std::set<std::uint32_t> near(const ObstacleIndex& index, const Box& query) {
  std::set<std::uint32_t> found;
  index.forEachNear(query, [&](std::uint32_t i) { found.insert(i); });
  return found;
}

TEST(ObstacleIndex, OnlyNonFiniteEnormousOrSprawlingObstaclesAreTestedByEveryQuery) {
  struct Row {
    const char* what;
    Obstacle odd;
    bool everyQuery;
  };
  const Row rows[] = {
      {"an ordinary boulder", Boulder{{1.0, {3.0, 4.0}}}, false},
      {"a negative radius, indexed by its magnitude", Crater{{-2.0, {3.0, 4.0}}}, false},
      {"zero radius", Boulder{{0.0, {3.0, 4.0}}}, false},
      {"NaN centre", Boulder{{1.0, {nan, 4.0}}}, true},
      {"infinite centre", Crater{{1.0, {3.0, -inf}}}, true},
      {"NaN radius", Boulder{{nan, {3.0, 4.0}}}, true},
      {"infinite radius", Crater{{-inf, {3.0, 4.0}}}, true},
      {"a radius whose square may overflow", Boulder{{1e151, {3.0, 4.0}}}, true},
      {"a centre beyond 1e150", Boulder{{1.0, {-2e150, 4.0}}}, true},
      {"a crater over most of the map", Crater{{400.0, {500.0, 500.0}}}, true},
  };
  // The 10,000 boulders and the home base must add nothing to the count, so a 1 can only come from
  // the odd obstacle.
  for (const Row& row : rows) {
    std::vector<Obstacle> obstacles = lattice(100, 10.0, 1.0);
    obstacles.push_back(row.odd);
    const ObstacleIndex index(obstacles);
    EXPECT_EQ(index.size(), obstacles.size()) << row.what;
    EXPECT_EQ(index.alwaysTestedCount(), row.everyQuery ? 1u : 0u) << row.what;
  }
}

TEST(ObstacleIndex, ASmallQueryVisitsItsNeighbourhoodOnly) {
  const std::vector<Obstacle> obstacles = lattice(100, 10.0, 1.0);
  const ObstacleIndex index(obstacles);
  // Boulder 1 + 57 + 100 * 33 sits at (570, 330).
  const std::set<std::uint32_t> found = near(index, discQueryBox({571.0, 330.0}, 0.5));
  EXPECT_TRUE(found.count(1 + 57 + 100 * 33));
  EXPECT_LE(found.size(), 16u);
  EXPECT_TRUE(near(index, discQueryBox({nan, 330.0}, 0.5)).empty());
  EXPECT_LE(near(index, discQueryBox({inf, -inf}, 0.5)).size(), 16u);
  // A query covering the map finds every obstacle.
  EXPECT_EQ(near(index, segmentQueryBox({-10.0, -10.0}, {1000.0, 1000.0}, 0.5)).size(),
            obstacles.size());
}

TEST(ObstacleIndex, DegenerateLayoutsStillFindEveryObstacle) {
  struct Row {
    const char* what;
    std::vector<Obstacle> obstacles;
  };
  const Row rows[] = {
      {"nothing", {}},
      {"all at one point", std::vector<Obstacle>(50, Boulder{{0.0, {7.0, 7.0}}})},
      {"on one line", onALine(50, 10.0)},
      {"tiny radii far apart", lattice(20, 1e6, 1e-300)},
  };
  // The widest layout ends at 19 * 1e6 = 1.9e7, just inside the query's 2e7.
  for (const Row& row : rows) {
    const ObstacleIndex index(row.obstacles);
    const std::set<std::uint32_t> found =
        near(index, segmentQueryBox({-2e7, -2e7}, {2e7, 2e7}, 0.0));
    EXPECT_EQ(found.size(), row.obstacles.size()) << row.what;
  }
}

}  // namespace
