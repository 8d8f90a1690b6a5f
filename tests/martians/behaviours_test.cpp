/*
 * Checks each Martian behaviour by placing a Martian, a rover and obstacles at chosen points and
 * comparing the control pair, turn first and speed change second, that decideMartian returns. Most
 * tests build a world, then a Martian whose behaviour state is made from that world, and then ask
 * for one decision. Changes to the turn rates must come before the Martian is built, because its
 * state keeps their reciprocals. Random draws come from a scripted source, so drifting angles are
 * exact and the number of draws can be checked.
 */
#include "martians/behaviours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fixed_random_source.h"
#include "platform/errors.h"
#include "test_params.h"
#include "failure_expect.h"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Draws are below 2^30, so these stand for the fraction 0.5 and for the largest fraction below 1.
constexpr std::uint32_t half30 = 1u << 29;
constexpr std::uint32_t max30 = (1u << 30) - 1;

World worldWithRover(Vec2 rover, std::vector<Obstacle> obstacles = {}) {
  World world;
  world.martianParams = exampleMotion();
  world.obstacles = StaticObstacles(std::move(obstacles));
  world.vehiclePose = poseAt(rover.x, rover.y, 0, 0);
  return world;
}

// The world must already hold its final turn rates here, since makeBehaviourState reads them now
// and not at decision time.
Martian martianAt(const Pose& pose, double view, Behaviour behaviour, const World& world) {
  Martian m;
  m.view = view;
  m.pose = pose;
  m.behaviourState = makeBehaviourState(behaviour, world);
  return m;
}

// For behaviours that need no randomness: the source is empty, so a draw would throw from its at()
// call and fail the test.
ControlState decide(Martian& m, const World& world) {
  FixedRandomSource none({});
  return decideMartian(m, m.behaviourState, world, none);
}

TEST(FindBehaviour, ExactNames) {
  EXPECT_EQ(findBehaviour("guard"), Behaviour::Guard);
  EXPECT_EQ(findBehaviour("pursue"), Behaviour::Pursue);
  EXPECT_EQ(findBehaviour("seek"), Behaviour::Seek);
  EXPECT_EQ(findBehaviour("wander"), Behaviour::Wander);
  EXPECT_EQ(behaviourRegistry[0].name, "guard");
  EXPECT_EQ(behaviourRegistry[3].name, "wander");
}

TEST(FindBehaviour, UnknownNamesFailWithTheEscapedName) {
  struct Case {
    const char* what;
    std::string name;
    std::string message;
  };
  // Bytes above ASCII are escaped in decimal, so 0xC8 becomes \200 and not the octal \310. The
  // length 2 in the last case covers the backslash and the control byte.
  const Case cases[] = {
      {"capital first letter", "Wander", "unknown AI behavior \"Wander\""},
      {"trailing blank", "wander ", "unknown AI behavior \"wander \""},
      {"empty", "", "unknown AI behavior \"\""},
      {"quote, tab and byte 200", "a\"b\tc\xc8", "unknown AI behavior \"a\\\"b\\tc\\200\""},
      {"backslash and control byte", std::string("\\\x01", 2), "unknown AI behavior \"\\\\\\^A\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectFailure([&] { findBehaviour(c.name); }, c.message);
  }
}

TEST(MakeBehaviourState, CaseAndReciprocals) {
  World world = worldWithRover({0, 0});
  const BehaviourState state = makeBehaviourState(Behaviour::Wander, world);
  ASSERT_TRUE(std::holds_alternative<WanderState>(state));
  const WanderState& wander = std::get<WanderState>(state);
  EXPECT_EQ(wander.wanderAngle, 0.0);
  // Exact equality works because both sides are the same single division, with a turn rate of 30
  // and a hard turn rate of 60 from exampleMotion.
  EXPECT_EQ(wander.steer.turnTime.invTurn, 1.0 / 30.0);
  EXPECT_EQ(wander.steer.turnTime.invHardTurn, 1.0 / 60.0);
  EXPECT_EQ(wander.avoid.turnTime.invTurn, wander.steer.turnTime.invTurn);
  EXPECT_EQ(wander.avoid.turnTime.invHardTurn, wander.steer.turnTime.invHardTurn);
  // NaN is unequal to itself, so EXPECT_EQ could not check this.
  EXPECT_TRUE(std::isnan(wander.avoid.outOfRangeAngle));
  EXPECT_TRUE(std::holds_alternative<GuardState>(makeBehaviourState(Behaviour::Guard, world)));
  EXPECT_TRUE(std::holds_alternative<PursueState>(makeBehaviourState(Behaviour::Pursue, world)));
  EXPECT_TRUE(std::holds_alternative<SeekState>(makeBehaviourState(Behaviour::Seek, world)));

  world.martianParams.hardTurn = 0.0;
  const GuardState guard = std::get<GuardState>(makeBehaviourState(Behaviour::Guard, world));
  // A zero rate is accepted: the floating-point division gives infinity instead of an error.
  EXPECT_EQ(guard.steer.turnTime.invHardTurn, std::numeric_limits<double>::infinity());
}

TEST(SeededRandomSource, RepeatsFromTheSeedAndStaysBelow2To30) {
  SeededRandomSource a;
  SeededRandomSource b;
  bool anyHigh = false;
  for (int i = 0; i < 1000; ++i) {
    const std::uint32_t n = a.drawRandom();
    EXPECT_EQ(n, b.drawRandom());
    EXPECT_LT(n, 1u << 30);
    // Without this, a source that never sets the top bit would still pass the upper bound.
    anyHigh = anyHigh || n >= half30;
  }
  EXPECT_TRUE(anyHigh);
}

TEST(WanderStep, AngleDriftsByTheDrawsAndIsClamped) {
  struct Case {
    const char* what;
    double start;
    std::uint32_t u, v;
    double expected;
  };
  // With x as the first draw over 2^30, the angle changes by 4x - 2: 0 gives -2, 0.5 gives 0, and
  // the largest draw gives 2 - 4/2^30. The second draw is held at 0 but must still be taken, as
  // the count of two shows.
  const Case cases[] = {
      {"x = 0 turns by exactly -2", 0.0, 0, 0, -2.0},
      {"x = 0.5 keeps the angle", 10.0, half30, 0, 10.0},
      {"x just below 1 turns by just under +2", 0.0, max30, 0, 2.0 - 4.0 / 1073741824.0},
      {"89 + 1.5 clamps to 90", 89.0, half30 + half30 / 2 + half30 / 8, 0, 90.0},
      {"-89 - 1.5 clamps to -90", -89.0, half30 / 8, 0, -90.0},
  };
  // Far outside the view of 10, so the rover does not take part.
  const World world = worldWithRover({1000, 1000});
  for (const Case& c : cases) {
    Martian m = martianAt(poseAt(0, 0, 0, 1), 10.0, Behaviour::Wander, world);
    std::get<WanderState>(m.behaviourState).wanderAngle = c.start;
    FixedRandomSource random({c.u, c.v});
    decideMartian(m, m.behaviourState, world, random);
    EXPECT_EQ(std::get<WanderState>(m.behaviourState).wanderAngle, c.expected) << c.what;
    EXPECT_EQ(random.taken(), 2u) << c.what;
  }
  // Shows that the tiny difference survives in a double; if it rounded to 2.0, the third case
  // would prove nothing.
  EXPECT_LT(cases[2].expected, 2.0);
}

TEST(WanderStep, TargetAndRoverWeight) {
  // Turn rate 10 makes the blended angle visible: the wander target at
  // wanderAngle 90 lies at 45°, a fifth of it is 9 (turn 1) when alone;
  // the rover to the right at 90° pulls harder as it comes closer.
  struct Case {
    const char* what;
    double wanderAngle;  // kept by x = 0.5
    Vec2 rover;
    double view;
    ControlState expected;
  };
  // The wander target weighs 0.2 and the rover weighs view minus distance. The sum is divided by
  // the total weight only when that exceeds 1: at 0.3 the total is 0.5 and -18 stands, while at
  // 1.8 the total is 2 and halves the sum to -76.5. Against a turn rate of 10, 9 gives a normal
  // turn and -18 a hard one.
  const Case cases[] = {
      {"angle 0: target straight ahead", 0.0, {1000, 0}, 10, {0, 1}},
      {"angle 90: a fifth of 45°", 90.0, {0, -1000}, 10, {1, 1}},
      {"angle -90: a fifth of -45°", -90.0, {0, 1000}, 10, {-1, 1}},
      {"rover exactly at view has no weight", 90.0, {0, -10}, 10, {1, 1}},
      {"rover at view - 0.3: 0.2·45 + 0.3·(-90) = -18", 90.0, {0, -9.7}, 10, {-2, 1}},
      {"rover at view - 0.05: 9 - 4.5 = 4.5", 90.0, {0, -9.95}, 10, {1, 1}},
      {"rover at view - 1.8: (9 - 162)/2", 90.0, {0, -8.2}, 10, {-2, 1}},
  };
  for (const Case& c : cases) {
    World world = worldWithRover(c.rover);
    world.martianParams.turn = 10.0;
    Martian m = martianAt(poseAt(0, 0, 0, 0.05), c.view, Behaviour::Wander, world);
    std::get<WanderState>(m.behaviourState).wanderAngle = c.wanderAngle;
    FixedRandomSource random({half30, 0});
    EXPECT_EQ(decideMartian(m, m.behaviourState, world, random), c.expected) << c.what;
  }
}

TEST(RunMartianStep, DecidesInListOrderAndStoresEachControl) {
  World world = worldWithRover({1000, 1000});
  world.martians.push_back(std::make_shared<Martian>(
      martianAt(poseAt(0, 0, 0, 1), 10.0, Behaviour::Wander, world)));
  world.martians.push_back(std::make_shared<Martian>(
      martianAt(poseAt(50, 50, 0, 1), 10.0, Behaviour::Seek, world)));
  world.martians.push_back(std::make_shared<Martian>(
      martianAt(poseAt(0, 0, 0, 1), 10.0, Behaviour::Wander, world)));
  // A pair that no decision yields, so a Martian that was skipped would still show it at the end.
  for (const MartianRef& m : world.martians) m->control = {9, 9};
  // Each wanderer takes two draws and the seeker none, so the first gets the zeros and the third
  // the largest values. Another visiting order, or a draw by the seeker, would change both angles.
  FixedRandomSource random({0, 0, max30, max30});
  runMartianStep(world, random);
  EXPECT_EQ(random.taken(), 4u);
  EXPECT_EQ(std::get<WanderState>(world.martians[0]->behaviourState).wanderAngle, -2.0);
  EXPECT_GT(std::get<WanderState>(world.martians[2]->behaviourState).wanderAngle, 1.99);
  for (const MartianRef& m : world.martians) EXPECT_NE(m->control, (ControlState{9, 9}));

  World empty = worldWithRover({0, 0});
  // The script is used up by now, so a draw for an empty list would throw.
  runMartianStep(empty, random);
  EXPECT_EQ(random.taken(), 4u);
}

TEST(PursueStep, TargetAndWeight) {
  struct Case {
    const char* what;
    double speed;
    double view;
    Pose rover;
    ControlState expected;
  };
  // The time t is distance over the Martian's own speed, and the target is the rover's position
  // plus t times its direction: 10 / 2 = 5 gives (10, 0) + 5 · (0, 1) = (10, 5). The weight is 50
  // / t, and only a weight below 1 shrinks the pair, so t = 100 turns 45° into 22.5°. At rest t is
  // infinite, or NaN at distance 0, and the result must still be {0, 0}.
  const Case cases[] = {
      // d 10, t 5, target (10, 5) at 26.6°: weight 10 keeps the pair.
      {"leads the rover by t along its direction", 2.0, 4.0, poseAt(10, 0, 90, 3), {1, 1}},
      {"rover speed does not enter", 2.0, 4.0, poseAt(10, 0, 90, 30), {1, 1}},
      {"exactly half the view still leads", 2.0, 20.0, poseAt(10, 0, 90, 3), {1, 1}},
      {"inside half the view chases the rover itself", 2.0, 20.001, poseAt(10, 0, 90, 3), {0, 1}},
      // Target (100, 100) at 45°: t = 100 halves it to 22.5, t = 50 keeps 45.
      {"t = 100 halves the pair", 1.0, 1.0, poseAt(100, 0, 90, 1), {1, 1}},
      {"t = 50 keeps the pair", 1.0, 1.0, poseAt(50, 0, 90, 1), {2, 1}},
      {"at rest: weight 0", 0.0, 4.0, poseAt(10, 0, 90, 1), {0, 0}},
      {"at rest, direction component 0: NaN target", 0.0, 4.0, poseAt(10, 0, 0, 1), {0, 0}},
      {"at rest on the rover: NaN weight", 0.0, 4.0, poseAt(0, 0, 90, 1), {0, 0}},
  };
  for (const Case& c : cases) {
    World world = worldWithRover({0, 0});
    world.vehiclePose = c.rover;
    // Rounding removes the tiny remainder that the cosine of 90° leaves. The component has to be
    // exactly 0, as infinity times 0 is NaN but infinity times a tiny number is infinity.
    world.vehiclePose.dirVec = {std::round(c.rover.dirVec.x), std::round(c.rover.dirVec.y)};
    Martian m = martianAt(poseAt(0, 0, 0, c.speed), c.view, Behaviour::Pursue, world);
    EXPECT_EQ(decide(m, world), c.expected) << c.what;
  }
}

TEST(PursueStep, AvoidanceOutweighsAtFactorHundred) {
  // Rover straight ahead beyond a boulder 4 away: t = 10 gives the pursuit
  // weight 5, the avoidance (22°, brake) weighs 100/4 = 25: (18.4°, -0.67).
  World world = worldWithRover({100, 0}, {Boulder{{1.0, {4, 0}}}});
  world.martianParams.turn = 10.0;
  world.vehiclePose.dirVec = {1, 0};
  Martian m = martianAt(poseAt(0, 0, 0, 10), 1.0, Behaviour::Pursue, world);
  // The speed part is (5 · 1 + 25 · (-1)) / 30 = -0.67, which comes out as -1, and 18.4° is a hard
  // turn at a rate of 10.
  EXPECT_EQ(decide(m, world), (ControlState{2, -1}));
  // The same Martian decides again with the boulder gone, which leaves the pursuit alone: straight
  // ahead and faster.
  world.obstacles = StaticObstacles();
  EXPECT_EQ(decide(m, world), (ControlState{0, 1}));
}

TEST(GuardStep, HomeAndRoverWeights) {
  // Martians on the +x axis facing home (heading 180), view 10.
  struct Case {
    const char* what;
    Vec2 pos;
    double speed;
    Vec2 rover;
    ControlState expected;
  };
  // Outside the view the rover weighs 25 over the excess distance: 30 away gives 25 / 20 = 1.25,
  // and 0.1 outside gives 250. Placing the rover exactly 10 away takes its weight out, so those
  // rows show home alone. The limits are strict: home counts only beyond 5, and braking needs a
  // speed above 7 and a distance below 10.
  const Case cases[] = {
      {"rover 30 away: (10·0 + 1.25·(-90)) / 11.25 = -10", {20, 0}, 1, {20, 30}, {-1, 1}},
      {"rover at the view's edge: home alone", {20, 0}, 1, {20, 10}, {0, 1}},
      {"rover 4 away outweighs home", {20, 0}, 1, {20, 4}, {-2, 1}},
      {"rover 0.1 outside: weight 250", {20, 0}, 1, {20, 10.1}, {-2, 1}},
      {"fast near home brakes", {8, 0}, 8, {8, 10}, {0, -1}},
      {"speed exactly 7 does not brake", {8, 0}, 7, {8, 10}, {0, 1}},
      {"exactly 10 from home does not brake", {10, 0}, 8, {10, 10}, {0, 1}},
      {"exactly 5 from home: no home weight", {5, 0}, 1, {5, 10}, {0, 0}},
      {"just beyond 5: home weight 10", {5.0001, 0}, 1, {5.0001, 10}, {0, 1}},
      {"NaN position", {nan, 0}, 1, {5, 10}, {0, 0}},
  };
  for (const Case& c : cases) {
    const World world = worldWithRover(c.rover);
    Martian m = martianAt(poseAt(c.pos.x, c.pos.y, 180, c.speed), 10.0, Behaviour::Guard, world);
    EXPECT_EQ(decide(m, world), c.expected) << c.what;
  }
}

TEST(SeekStep, AvoidsOnlyWhatLiesOnTheCurrentHeading) {
  const Pose pose = poseAt(0, 0, 0, 5);
  struct Case {
    const char* what;
    std::vector<Obstacle> obstacles;
    ControlState expected;
  };
  // The rover is straight to the right at 10. In the last case the boulder stands between the two
  // but off the heading, so the result equals the one without obstacles.
  const Case cases[] = {
      {"boulder ahead: only the avoidance pair (17.5°)", {Boulder{{1.0, {5, 0}}}}, {1, 1}},
      {"nothing ahead: straight for the rover at -90°", {}, {-2, 0}},
      {"boulder toward the rover is not searched", {Boulder{{1.0, {0, -5}}}}, {-2, 0}},
  };
  for (const Case& c : cases) {
    const World world = worldWithRover({0, -10}, c.obstacles);
    Martian m = martianAt(pose, 10.0, Behaviour::Seek, world);
    EXPECT_EQ(decide(m, world), c.expected) << c.what;
  }
}

}  // namespace
