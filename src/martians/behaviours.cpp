/*
 * Chooses the control of each live Martian for one step. runMartianStep walks the list and
 * decideMartian picks the step function from the variant case held in the Martian. Three of the
 * steps weigh steering proposals and let steerWithLookAhead add obstacle avoidance; seek takes a
 * single pair straight to toControlCommand. States come from makeBehaviourState, which copies
 * martianParams, so the World's parameters must be decoded first. One random source serves the
 * whole list, so list order decides which wanderer gets which numbers.
 */
#include "martians/behaviours.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "martians/steering.h"
#include "platform/errors.h"

namespace {

constexpr double wanderTurnStep = 2.0;
constexpr double wanderAngleLimit = 90.0;
constexpr double wanderWeight = 0.2;
constexpr double wanderChaseWeight = 1.0;
constexpr double pursueWeight = 50.0;
constexpr double pursueAvoidWeight = 100.0;
constexpr double guardHomeWeight = 10.0;
constexpr double guardRadius = 10.0;
constexpr double guardBrakeSpeed = 7.0;
// Stronger than the usual -1 so that braking survives the blend: with home and rover both at
// weight 10 and the rover pair asking for 1, the result is (-20 + 10) / 20 = -0.5, a brake, where
// -1 would cancel to 0.
constexpr double guardBrakeAccel = -2.0;
constexpr double guardRoverWeight = 25.0;

double distance(Vec2 a, Vec2 b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

/// A real in [0, 1) from two draws, the first the coarse part.
double drawUnit(RandomSource& random) {
  const double scale = 1.0 / (32768.0 * 32768.0);
  // Separate statements fix the order of the draws; within one expression the compiler could swap
  // them and change the sequence.
  const double u = random.drawRandom();
  const double v = random.drawRandom();
  return (u + v * scale) * scale;
}

}  // namespace

SeededRandomSource::SeededRandomSource() {
  std::seed_seq seed{42, 27};
  generator_.seed(seed);
}

std::uint32_t SeededRandomSource::drawRandom() {
  // Dropping the two low bits of a 32-bit output leaves the 30 bits that drawUnit's scale of 2^-30
  // expects.
  return static_cast<std::uint32_t>(generator_() >> 2);
}

const BehaviourEntry behaviourRegistry[4] = {
    {Behaviour::Guard, "guard"},
    {Behaviour::Pursue, "pursue"},
    {Behaviour::Seek, "seek"},
    {Behaviour::Wander, "wander"},
};

// The match is exact and case-sensitive, so "Guard" fails. The name is escaped before it goes into
// the failure line.
Behaviour findBehaviour(std::string_view name) {
  for (const BehaviourEntry& entry : behaviourRegistry) {
    if (entry.name == name) return entry.behaviour;
  }
  raiseFailure("unknown AI behavior \"" + escapeText(name) + "\"");
}

BehaviourState makeBehaviourState(Behaviour behaviour, const World& world) {
  const MotionParams& mp = world.martianParams;
  // Reciprocals in seconds per degree: a hardTurn of 20 gives 0.05, so a 30 degree turn is
  // estimated at 1.5 s.
  const TurnTimeParams turnTime{1.0 / mp.hardTurn, 1.0 / mp.turn, mp};
  const SteerParams steer{std::numbers::pi, turnTime};
  // The NaN half-angle applies when the Martian is inside an obstacle's clearance. It passes
  // through blending, and toControlCommand turns it into turn 0.
  const AvoidParams avoid{std::numbers::pi, std::numeric_limits<double>::quiet_NaN(),
                          std::numbers::pi, turnTime};
  switch (behaviour) {
    case Behaviour::Guard: return GuardState{steer, avoid, mp};
    case Behaviour::Pursue: return PursueState{steer, avoid, mp};
    case Behaviour::Seek: return SeekState{steer, avoid, mp};
    case Behaviour::Wander: break;
  }
  return WanderState{steer, avoid, mp, 0.0};
}

ControlState wanderStep(const Martian& martian, WanderState& state, const World& world,
                        RandomSource& random) {
  const Pose& m = martian.pose;
  const Vec2 rover = world.vehiclePose.pos;
  const double dist = distance(rover, m.pos);
  const double x = drawUnit(random);
  // Maps x to a change between -2 and 2 degrees: 0.75 gives +1. The clamp then stops the angle
  // from drifting past a quarter turn to either side.
  const double a = state.wanderAngle + (-wanderTurnStep + (wanderTurnStep - (-wanderTurnStep)) * x);
  state.wanderAngle = std::clamp(a, -wanderAngleLimit, wanderAngleLimit);
  const double r = state.wanderAngle * std::numbers::pi / 180.0;
  const Vec2 d = m.dirVec;
  // The target is one dirVec ahead plus a second dirVec rotated by the wander angle. At 90 degrees
  // with d = (1, 0) it is pos + (1, 1), a bearing of 45 degrees to the left.
  const Vec2 target{m.pos.x + d.x + (d.x * std::cos(r) - d.y * std::sin(r)),
                    m.pos.y + d.y + (d.x * std::sin(r) + d.y * std::cos(r))};
  const SteeringProposal wander{wanderWeight, steerToTarget(target, m, state.steer)};
  // Without the cut-off, proximityWeight would also attract from beyond the view. Inside it the
  // weight grows with closeness: view 30 and distance 10 give 20, which leaves the wander proposal
  // about 1% of the blend.
  const double roverWeight =
      dist > martian.view ? 0.0 : proximityWeight(wanderChaseWeight, dist - martian.view);
  const SteeringProposal chase{roverWeight, steerToTarget(rover, m, state.steer)};
  const SteeringPair blended = blendProposals({wander, chase});
  // The pair is already scaled by its own weights, so it enters the second blend with weight 1.
  return steerWithLookAhead(m, {1.0, blended}, avoidWeight, world.obstacles, state.avoid,
                            state.params);
}

ControlState pursueStep(const Martian& martian, const PursueState& state, const World& world) {
  const Pose& m = martian.pose;
  const Pose& rover = world.vehiclePose;
  const double d = distance(rover.pos, m.pos);
  // Seconds to the rover at the Martian's present speed. It sets both the lead and the weight: 40
  // units at speed 10 give t = 4, a target 4 dirVec lengths ahead of the rover and weight 50 / 4 =
  // 12.5, matched by an obstacle whose centre is 8 units away.
  const double t = d / m.speed;
  // Close in, chase the rover itself; farther out, lead it by the time to get there.
  const Vec2 target = martian.view / 2.0 > d
                          ? rover.pos
                          : Vec2{rover.pos.x + t * rover.dirVec.x, rover.pos.y + t * rover.dirVec.y};
  const SteeringProposal pursue{proximityWeight(pursueWeight, t),
                                steerToTarget(target, m, state.steer)};
  return steerWithLookAhead(m, pursue, pursueAvoidWeight, world.obstacles, state.avoid,
                            state.params);
}

ControlState guardStep(const Martian& martian, const GuardState& state, const World& world) {
  const Pose& m = martian.pose;
  const Vec2 rover = world.vehiclePose.pos;
  const double dv = distance(rover, m.pos);
  const double dh = distance(m.pos, origin);
  // Within half the radius home has no weight, so the brake set below counts only between 5 and 10
  // units from the origin.
  const double homeWeight = dh > guardRadius / 2.0 ? guardHomeWeight : 0.0;
  SteeringPair home = steerToTarget(origin, m, state.steer);
  if (dh < guardRadius && m.speed > guardBrakeSpeed) home.accel = guardBrakeAccel;
  const SteeringProposal homeProposal{homeWeight, home};
  // Unlike wandering, there is no cut-off at the view: with view 30, a rover at 35 weighs 25 / 5 =
  // 5 and one at 28 weighs 25 * 2 = 50.
  const SteeringProposal roverProposal{proximityWeight(guardRoverWeight, dv - martian.view),
                                       steerToTarget(rover, m, state.steer)};
  const SteeringPair blended = blendProposals({homeProposal, roverProposal});
  return steerWithLookAhead(m, {1.0, blended}, avoidWeight, world.obstacles, state.avoid,
                            state.params);
}

ControlState seekStep(const Martian& martian, const SeekState& state, const World& world) {
  const Pose& m = martian.pose;
  // Looks along the present direction, not a turned one. An obstacle found there replaces the
  // chase for this step instead of being blended with it.
  const std::optional<Circle> circle = findObstacleAhead(world.obstacles, m);
  const SteeringPair pair = circle ? steerAroundObstacle(*circle, m, state.avoid)
                                   : steerToTarget(world.vehiclePose.pos, m, state.steer);
  return toControlCommand(pair.angle, pair.accel, state.params);
}

ControlState decideMartian(const Martian& martian, BehaviourState& state, const World& world,
                           RandomSource& random) {
  // One overload per state type, so a case added to BehaviourState without a step here fails to
  // compile.
  struct Step {
    const Martian& martian;
    const World& world;
    RandomSource& random;
    ControlState operator()(GuardState& s) const { return guardStep(martian, s, world); }
    ControlState operator()(SeekState& s) const { return seekStep(martian, s, world); }
    ControlState operator()(PursueState& s) const { return pursueStep(martian, s, world); }
    ControlState operator()(WanderState& s) const { return wanderStep(martian, s, world, random); }
  };
  return std::visit(Step{martian, world, random}, state);
}

void runMartianStep(World& world, RandomSource& random) {
  for (const MartianRef& martian : world.martians) {
    // Only controls and wander angles change here, so every Martian decides against the same rover
    // pose. List entries must not be null.
    martian->control = decideMartian(*martian, martian->behaviourState, world, random);
  }
}
