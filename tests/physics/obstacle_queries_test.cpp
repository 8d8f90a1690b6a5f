// The obstacle index against the plain walks: the same answer for every query, over
// seeded random worlds full of touching, coincident, degenerate and non-finite circles.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>

#include "geometry/box.h"
#include "geometry/contact.h"
#include "oracles/plain_walks.h"
#include "platform/errors.h"
#include "martians/martian_removal.h"
#include "martians/steering.h"
#include "physics/martian_obstacles.h"
#include "physics/vehicle_step.h"
#include "physics_fixtures.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// One seeded world and the queries drawn around it.
class RandomWorld {
 public:
  explicit RandomWorld(std::uint32_t seed) : random_(seed) {
    const double scales[] = {1.0, 20.0, 500.0, 1e6, 1e12, 1e149};
    // The seed picks the scale by its remainder and the offset by its quotient. Seed 7 gives scale
    // 20 and, as 7 / 6 = 1 is odd, an offset of 3 × 20 + 10 = 70.
    scale_ = scales[seed % std::size(scales)];
    // Half the worlds lie clear of home, which would otherwise be the first hit near the origin.
    offset_ = (seed / std::size(scales)) % 2 == 0 ? 0.0 : 3.0 * scale_ + 10.0;
    // Every third seed may hold up to 400 obstacles, the others up to 60; a count of 1 leaves home
    // alone.
    const int count = 1 + static_cast<int>(below(seed % 3 == 0 ? 400 : 60));
    world.halfSize = scale_;
    // Home goes in before the loop because obstacle() draws from the list through pick(), which
    // needs at least one entry.
    obstacles.push_back(homeBase);
    for (int i = 1; i < count; ++i) obstacles.push_back(obstacle());
    world.obstacles = StaticObstacles(obstacles);
  }

  /// A position near the obstacles: on rims, at centres, just inside or outside, or odd.
  Vec2 position(double bodyRadius) {
    const Circle c = obstacleCircle(pick());
    // Drawn radii may be negative, so the places around a rim are laid out with the magnitude.
    const double r = std::fabs(c.radius);
    const double reach = r + bodyRadius;
    const double angle = unit() * 6.283185307179586;
    // Cases 9 to 11 fall to the default, so about a quarter of the positions are ordinary random
    // points.
    switch (below(12)) {
      case 0: return c.centre;
      case 1: return {c.centre.x + reach, c.centre.y};
      // Uses the signed sum on purpose: a radius of -3 with a body of 0.4 gives -2.6 here, where
      // reach is 3.4.
      case 2: return {c.centre.x, c.centre.y - (bodyRadius + c.radius)};
      // One rounding step inside the rim, where a strict test may go either way after its own
      // rounding.
      case 3: return {std::nextafter(c.centre.x + r, -inf), c.centre.y};
      case 4: return {std::nextafter(c.centre.x - reach, inf), c.centre.y};
      case 5: return {c.centre.x + reach * std::cos(angle), c.centre.y + reach * std::sin(angle)};
      case 6: {  // a thin shell just inside the reach
        const double inside = reach * (1.0 - 1e-3 * unit());
        return {c.centre.x + inside * std::cos(angle), c.centre.y + inside * std::sin(angle)};
      }
      case 7: return {c.centre.x + (unit() - 0.5) * r, c.centre.y + (unit() - 0.5) * r};
      case 8: return oddPoint();
      default: return point();
    }
  }

  /// A look-ahead pose: rays aimed at centres, along exact and near tangents, or anywhere.
  Pose lookAheadPose() {
    Pose pose;
    pose.pos = position(0.4);
    const double speeds[] = {0.0, -0.0, -1.0, 1e-9, 2.0, 5.0, 50.0, scale_, 1e150, inf, nan};
    // One pose in three gets a speed from the table, the rest a plain one below 10.
    pose.speed = below(3) == 0 ? speeds[below(std::size(speeds))] : unit() * 10.0;
    const Obstacle& target = pick();
    const Circle c = obstacleCircle(target);
    // Craters are looked for with their own radius, while home and boulders are widened by the
    // Martian's 0.4; aiming at a tangent needs the same radius.
    const double lookRadius = std::holds_alternative<Crater>(target) ? c.radius : c.radius + 0.4;
    switch (below(6)) {
      case 0: {  // along the line y = cy + R, the exact tangent
        pose.pos = {c.centre.x - 2.0 * unit() * scale_, c.centre.y + lookRadius};
        pose.dirVec = {1.0, 0.0};
        break;
      }
      case 1: {  // toward the circle's centre
        const double dx = c.centre.x - pose.pos.x;
        const double dy = c.centre.y - pose.pos.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        // A start exactly on the centre makes this 0/0, and the NaN direction is kept as one more
        // input on which both searches must agree.
        pose.dirVec = {dx / d, dy / d};
        break;
      }
      case 2: {  // along a computed tangent, off by rounding
        const double dx = c.centre.x - pose.pos.x;
        const double dy = c.centre.y - pose.pos.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        // From inside the circle the ratio exceeds 1 and asin gives NaN, which again becomes a
        // valid query.
        const double half = std::asin(std::fabs(lookRadius) / d);
        const double bearing = std::atan2(dy, dx) + (below(2) == 0 ? half : -half);
        pose.dirVec = {std::cos(bearing), std::sin(bearing)};
        break;
      }
      case 3: {
        // Holds directions that are zero, very short, non-finite or longer than a unit vector.
        const Vec2 odd[] = {{0.0, 0.0}, {1e-6, 0.0}, {3e-6, -4e-6}, {nan, 0.0}, {inf, 0.0}, {1.5, 1.5}};
        pose.dirVec = odd[below(std::size(odd))];
        break;
      }
      default: {
        const double heading = unit() * 6.283185307179586;
        pose.dirVec = {std::cos(heading), std::sin(heading)};
      }
    }
    return pose;
  }

  // The distribution includes both ends, so the result lies in 0 to n - 1. n must be at least 1,
  // as n - 1 would wrap round for 0.
  std::uint32_t below(std::size_t n) {
    return std::uniform_int_distribution<std::uint32_t>(0, static_cast<std::uint32_t>(n - 1))(random_);
  }
  double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }

  std::vector<Obstacle> obstacles;
  World world;

 private:
  double coordinate() { return (unit() - 0.5) * 2.0 * scale_; }
  Vec2 point() { return {offset_ + coordinate(), coordinate()}; }
  double radius() {
    const double odd[] = {0.0, -0.0, -0.5, -3.0, 1e-300, 5e-324, 0.4, 0.5, 1e150, 1e151, inf, -inf, nan};
    if (below(8) == 0) return odd[below(std::size(odd))];
    // At most 0.06 of the scale, so 1.2 in a world of scale 20, which keeps ordinary circles small
    // against the area they are spread over.
    const double r = unit() * 3.0 * scale_ / 50.0;
    return below(6) == 0 ? -r : r;
  }
  Vec2 oddPoint() {
    const double odd[] = {nan, inf, -inf, 1e150, -1e151, 1e300, 5e-324, -0.0};
    // y is odd in every result and x in about half of them, so at least one coordinate is out of
    // the ordinary.
    return {below(2) == 0 ? odd[below(std::size(odd))] : point().x, odd[below(std::size(odd))]};
  }
  // The reference points into the vector and would not survive its growth; obstacle() copies the
  // circle out of it and returns by value before push_back runs.
  const Obstacle& pick() { return obstacles[below(obstacles.size())]; }

  // Copies, touching neighbours and overlapping ones come often; odd values now and then.
  Obstacle obstacle() {
    // Braces fix the evaluation order, so the radius is drawn before the point and a seed repeats
    // the same world.
    Circle circle{radius(), point()};
    const Circle other = obstacleCircle(pick());
    switch (below(10)) {
      case 0: circle = other; break;
      // Sets the centres exactly the sum of the radii apart, up to rounding, so that neighbours
      // touch along x.
      case 1: circle.centre = {other.centre.x + other.radius + circle.radius, other.centre.y}; break;
      case 2: circle.centre = {other.centre.x + 0.3 * other.radius, other.centre.y - 0.2}; break;
      case 3: circle.centre = oddPoint(); break;
      case 4: circle.centre.y = 0.0; break;  // many on one line
      default: break;
    }
    if (below(2) == 0) return Boulder{circle};
    return Crater{circle};
  }

  std::mt19937 random_;
  double scale_ = 1.0;
  double offset_ = 0.0;
};

bool sameCircle(const std::optional<Circle>& a, const std::optional<Circle>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  // Comparing bits tells -0.0 from 0.0 and lets a NaN match the same NaN, neither of which ==
  // would do.
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  return bits(a->radius) == bits(b->radius) && bits(a->centre.x) == bits(b->centre.x) &&
         bits(a->centre.y) == bits(b->centre.y);
}

std::string where(Vec2 p) {
  std::ostringstream text;
  // 17 digits reproduce a double exactly, so a failing position can be pasted into a test of its
  // own.
  text << std::setprecision(17) << "(" << p.x << ", " << p.y << ")";
  return text.str();
}

// Six scales with two offsets make 12 kinds of world, so 300 seeds visit each kind 25 times.
constexpr std::uint32_t worldCount = 300;
constexpr int queriesPerWorld = 300;

TEST(ObstacleQueries, MartianContactsMatchTheWalkInOrder) {
  for (std::uint32_t seed = 0; seed < worldCount; ++seed) {
    RandomWorld random(seed);
    for (int q = 0; q < queriesPerWorld; ++q) {
      const Vec2 pos = random.position(martianRadius);
      // Several obstacles are often touched at once, so an index that finds a contact but not the
      // earliest one in the list fails here.
      ASSERT_EQ(firstMartianContact(random.world, pos), plainMartianContact(random.obstacles, pos))
          << "seed " << seed << " at " << where(pos);
    }
  }
}

TEST(ObstacleQueries, LookAheadMatchesTheWalkNearestThenEarliest) {
  for (std::uint32_t seed = 0; seed < worldCount; ++seed) {
    RandomWorld random(seed);
    for (int q = 0; q < queriesPerWorld; ++q) {
      const Pose pose = random.lookAheadPose();
      ASSERT_TRUE(sameCircle(findObstacleAhead(random.world.obstacles, pose),
                             plainObstacleAhead(random.obstacles, pose)))
          << "seed " << seed << " from " << where(pose.pos) << " along " << where(pose.dirVec)
          << " speed " << pose.speed;
    }
  }
}

// Rays whose plain answer rests on rounding: the indexed look-ahead must find the same.
TEST(ObstacleQueries, LookAheadAtTheEdgesOfRoundingFindsWhatTheWalkFinds) {
  struct Row {
    const char* what;
    std::vector<Obstacle> obstacles;
    Pose pose;
    std::optional<Circle> expected;
  };
  // In the first row the ray misses by 1e-5, which adds about 1e-5 to a squared distance; doubles
  // near 1e12 lie about 1.2e-4 apart, so the excess vanishes. In the last row the look is 1.95
  // long and the widened circle begins 4 - 2.1 = 1.9 ahead, yet doubles there are 4 apart, so
  // adding 1.95 to the start gives the start again.
  const Row rows[] = {
      {"a ray of reach 1.05e6 passing 1e-5 outside the circle, accepted by rounding of squares near 1e12",
       {Boulder{{0.1, {1e6, 0.0}}}, Boulder{{1.0, {-50.0, -50.0}}}},
       poseAt(0.0, 0.5 + 1e-5, {1.0, 0.0}, 0.0, 2.1e5),
       Circle{0.5, {1e6, 0.0}}},
      {"the same ray along -y",
       {Boulder{{0.1, {0.0, -1e6}}}, Boulder{{1.0, {50.0, 50.0}}}},
       poseAt(-0.5 - 1e-5, 0.0, {0.0, -1.0}, 0.0, 2.1e5),
       Circle{0.5, {0.0, -1e6}}},
      {"a short look far out whose end rounds back onto its start, the boulder 4 ahead",
       {homeBase, Boulder{{1.7, {-36028797018963964.0, 0.0}}}},
       poseAt(-36028797018963968.0, 0.0, {1.0, 0.0}, 0.0, 0.39),
       Circle{2.1, {-36028797018963964.0, 0.0}}},
  };
  for (const Row& row : rows) {
    // Checks the plain walk against the written answer as well, so a row stops passing if the
    // reference itself loses the rounding effect it was built for.
    EXPECT_TRUE(sameCircle(plainObstacleAhead(row.obstacles, row.pose), row.expected)) << row.what;
    EXPECT_TRUE(sameCircle(findObstacleAhead(StaticObstacles(row.obstacles), row.pose), row.expected))
        << row.what;
  }
}

TEST(ObstacleQueries, RoverHitsMatchTheVisibleListInOrder) {
  for (std::uint32_t seed = 0; seed < worldCount; ++seed) {
    RandomWorld random(seed);
    World& world = random.world;
    const int martians = static_cast<int>(random.below(5));
    for (int i = 0; i < martians; ++i) world.martians.push_back(makeMartian(i, {}));
    track(world);
    // Hides about a third of the entries through their shared flags, so that skipping hidden
    // objects is tested along with the order.
    for (TrackedObject& entry : world.trackedObjects) *entry.visible = random.below(3) != 0 ? 1 : 0;
    for (int q = 0; q < queriesPerWorld; ++q) {
      // The Martians move after track was called: the tracked entries refer to them, so both
      // searches must read the current positions and not those from the time of listing.
      for (const MartianRef& m : world.martians) m->pose.pos = random.position(martianRadius);
      const Vec2 pos = random.position(roverRadius);
      const WorldObject* plain =
          testRoverHits(pos.x, pos.y, collectVisibleObjects(world.trackedObjects));
      // Compares addresses, so both searches must name the very same object and not merely an
      // equal one.
      ASSERT_EQ(firstRoverHit(world, pos), plain) << "seed " << seed << " at " << where(pos);
    }
  }
}

}  // namespace

namespace {

// A rover at (10, 10) touching two boulders and inside a crater, near two Martians.
World crowdedCorner() {
  // The tracked list becomes Martian 0, Martian 1, home, the crater and the two boulders, in slots
  // 0 to 5; the changes below rely on these positions. Martian 1 is 0.8 from (10, 10), within 0.5
  // + 0.4.
  World world = worldWith({{3.0, {12.0, 10.0}}}, {{1.0, {10.5, 10.0}}, {1.0, {9.0, 10.0}}});
  world.martians = {makeMartian(0, poseAt(30.0, 30.0)), makeMartian(1, poseAt(10.0, 10.8))};
  track(world);
  return world;
}

TEST(ObstacleQueries, RoverHitsFollowTheTrackedListBetweenMessages) {
  struct Row {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing and work only on the
    // world passed in.
    void (*change)(World&);
    bool outOfLayout;  // no longer the Martians followed by exactly the world's obstacles
  };
  // Replacing the last boulder keeps the layout, so the answer is still compared with the walk.
  // Erasing slot 3 removes the crater, and the rotation carries Martian 0 behind the boulders;
  // both break the layout.
  const Row rows[] = {
      {"unchanged", [](World&) {}, false},
      {"the touching Martian leaves play",
       [](World& w) { w.trackedObjects = removeMartian(w.trackedObjects, *w.martians[1]); }, false},
      {"the Martian's and the crater's flags cleared after the message",
       [](World& w) { *w.trackedObjects[1].visible = *w.trackedObjects[3].visible = 0; }, false},
      {"a new list of the same objects", [](World& w) { track(w); }, false},
      {"a list holding another boulder",
       [](World& w) { w.trackedObjects.back().object = Boulder{{2.0, {10.0, 11.0}}}; }, false},
      {"a list without the craters",
       [](World& w) { w.trackedObjects.erase(w.trackedObjects.begin() + 3); }, true},
      {"a Martian after the obstacles",
       [](World& w) {
         std::vector<TrackedObject>& list = w.trackedObjects;
         std::rotate(list.begin(), list.begin() + 1, list.end());
       },
       true},
  };
  for (const Row& row : rows) {
    // Built anew for each row, since a change edits the list or the flags in place.
    World world = crowdedCorner();
    row.change(world);
    if (row.outOfLayout) {
      // A list out of layout must be refused with an error, not answered from an index that no
      // longer matches it.
      EXPECT_THROW(firstRoverHit(world, {10.0, 10.0}), Error) << row.what;
      continue;
    }
    const WorldObject* plain =
        testRoverHits(10.0, 10.0, collectVisibleObjects(world.trackedObjects));
    EXPECT_EQ(firstRoverHit(world, {10.0, 10.0}), plain) << row.what;
  }
}

}  // namespace

namespace {

bool overlap(const Box& a, const Box& b) {
  // Boxes that only share an edge count as overlapping, and a NaN bound makes the result false.
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// The boxes alone, without the grid's coarse cells: every contact the exact tests accept
// at a few units in the last place around a rim, far from the origin too, lies in them.
TEST(ObstacleQueries, QueryBoxesHoldEveryContactTheExactTestsAccept) {
  // The fixed seed makes the same run of cases come up each time.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> ulps(-8, 8);
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    const double offsets[] = {0.0, 1e3, 1e6, 1e9, 1e12};
    // Steps through 5 offsets, 3 bodies and the even-odd choice below; these periods share no
    // factor, so every combination comes up once in 30 rounds.
    const double offset = offsets[round % std::size(offsets)];
    const double bodies[] = {0.0, martianRadius, roverRadius};
    const double body = bodies[round % std::size(bodies)];
    const double radius = (unit(random) < 0.2 ? -1.0 : 1.0) * unit(random) * 3.0;
    const Vec2 centre{offset + unit(random), -offset + unit(random)};
    // Takes the magnitude after adding, so a radius of -1 with a body of 0.4 gives 0.6, the rim
    // that a signed sum of radii describes.
    const double reach = std::fabs(radius + body);
    const Box obstacle = discQueryBox(centre, std::fabs(radius));
    const double angle = unit(random) * 6.283185307179586;
    Vec2 p{centre.x + reach * std::cos(angle), centre.y + reach * std::sin(angle)};
    // Even rounds sit straight along x from the centre, where the rounding of the second
    // coordinate plays no part.
    if (round % 2 == 0) p = {centre.x + reach, centre.y};
    for (int step = 0; step < 6; ++step) {
      const bool touches = body == 0.0 ? insideCircle(p, {radius, centre})
                                       : circlesTouch(p, body, centre, radius);
      if (touches) {
        ++accepted;
        ASSERT_TRUE(overlap(discQueryBox(p, body), obstacle))
            << "round " << round << " at " << where(p);
      }
      // Moves each coordinate one double toward the centre, so the six tries cross the place where
      // the exact test changes from no to yes.
      p = {std::nextafter(p.x, centre.x), std::nextafter(p.y, centre.y)};
    }
    // A ray that grazes the look-ahead circle of a boulder there.
    Pose pose;
    pose.speed = 1.0 + 4.0 * unit(random);
    const double look = radius + martianRadius;
    // Shifts the ray by up to eight parts in 1e16 of the radius to either side of the tangent.
    pose.pos = {centre.x - 3.0 - 5.0 * unit(random), centre.y + look * (1.0 + 1e-16 * ulps(random))};
    pose.dirVec = {1.0, 0.0};
    // Rays that the plain walk rejects say nothing about the boxes, which may be larger than
    // needed but must not miss a hit.
    if (!plainObstacleAhead({Boulder{{radius, centre}}}, pose)) continue;
    ++accepted;
    const Vec2 end{pose.pos.x + lookAheadTime * pose.speed, pose.pos.y};
    ASSERT_TRUE(overlap(segmentQueryBox(pose.pos, end, martianRadius), obstacle))
        << "round " << round << " from " << where(pose.pos);
  }
  // Without this floor the test could pass by hardly ever reaching a contact.
  EXPECT_GT(accepted, 10000);
}

}  // namespace
