#pragma once
// The behaviour registry, the Martians' random source and the per-Martian decision.
#include <cstdint>
#include <random>
#include <string_view>

#include "mapfile/world.h"
#include "martians/martian.h"

/// A source of uniformly distributed 30-bit naturals; tests substitute a fixed sequence.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  /// A number in [0, 2^30).
  virtual std::uint32_t drawRandom() = 0;
};

/// The process makes one at start-up and never reseeds it.
class SeededRandomSource : public RandomSource {
 public:
  SeededRandomSource();  // seeded from the pair (42, 27)
  std::uint32_t drawRandom() override;
 private:
  std::mt19937 generator_;
};

struct BehaviourEntry {
  Behaviour behaviour;
  std::string_view name;
};

/// The registry in lookup order: guard, pursue, seek, wander.
extern const BehaviourEntry behaviourRegistry[4];

/// The behaviour named exactly `name`; otherwise the failure line
/// "unknown AI behavior \"<escaped name>\"" and Failure.
Behaviour findBehaviour(std::string_view name);

/// A new state of `behaviour`'s case, from the World's martianParams.
BehaviourState makeBehaviourState(Behaviour behaviour, const World& world);

// One behaviour's decision. Each reads the rover's pose and the obstacles from
// `world`; only wanderStep changes its state (wanderAngle) and draws (twice).
ControlState wanderStep(const Martian& martian, WanderState& state, const World& world,
                        RandomSource& random);
ControlState pursueStep(const Martian& martian, const PursueState& state, const World& world);
ControlState guardStep(const Martian& martian, const GuardState& state, const World& world);
ControlState seekStep(const Martian& martian, const SeekState& state, const World& world);

/// The next control of `martian` by the case of `state` (its own behaviourState).
/// Stores nothing in the Martian; only a WanderState changes.
ControlState decideMartian(const Martian& martian, BehaviourState& state, const World& world,
                           RandomSource& random);

/// Decides every live Martian in list order, storing each control before the
/// next is decided (so wandering Martians draw in list order).
void runMartianStep(World& world, RandomSource& random);
