// The obstacle queries one by one, from random places among boulders on a jittered
// lattice of spacing 10 (radii 0.5 to 2): a Martian's contacts, its look-ahead ray of
// 5 s at speed 0 to 5, and the rover's hit tests with every object flagged visible.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "martians/steering.h"
#include "physics/martian_obstacles.h"
#include "physics/vehicle_step.h"

namespace {

// Boulders cannot overlap one another: jitter brings neighbouring centres no nearer than 5, and
// two radii add up to at most 4. The fixed seed gives the same world on each call.
World latticeWorld(int boulders) {
  std::mt19937 random(97);
  std::uniform_real_distribution<double> jitter(-2.5, 2.5);
  std::uniform_real_distribution<double> radius(0.5, 2.0);
  // Ends as the side of the smallest square lattice that holds all boulders: 100 for 10,000, and
  // 317 for 100,000, where 489 cells stay empty.
  int side = 1;
  while (side * side < boulders) ++side;
  World world;
  std::vector<Obstacle> obstacles{homeBase};
  for (int i = 0; i < boulders; ++i) {
    // Column i % side, row i / side: at side 100, boulder 205 is in column 5 and row 2, so its
    // centre is (-450, -480) before jitter.
    const Vec2 centre{-5.0 * side + 10.0 * (i % side) + jitter(random),
                      -5.0 * side + 10.0 * (i / side) + jitter(random)};
    obstacles.push_back(Boulder{{radius(random), centre}});
  }
  world.obstacles = StaticObstacles(std::move(obstacles));
  // The local vector has been moved from, so the walk goes over the world's own obstacles.
  for (const Obstacle& o : world.obstacles) {
    // Obstacle and WorldObject are different variants, so the visit takes out the alternative held
    // and wraps it in the other type.
    WorldObject object = std::visit([](const auto& v) -> WorldObject { return v; }, o);
    world.trackedObjects.push_back({object, std::make_shared<int>(1)});
  }
  return world;
}

std::vector<Pose> randomPoses(int boulders, int count) {
  std::mt19937 random(5);
  int side = 1;
  while (side * side < boulders) ++side;
  // The range grows with the lattice, so a pose has about as many boulders near it at either size.
  std::uniform_real_distribution<double> coordinate(-5.0 * side, 5.0 * side);
  std::uniform_real_distribution<double> heading(-3.14159, 3.14159);
  std::uniform_real_distribution<double> speed(0.0, 5.0);
  std::vector<Pose> poses;
  for (int i = 0; i < count; ++i) {
    // One draw feeds both cosine and sine, which makes the direction a unit vector.
    const double h = heading(random);
    poses.push_back(Pose{speed(random), 0.0, 0.0, {coordinate(random), coordinate(random)},
                         {std::cos(h), std::sin(h)}});
  }
  return poses;
}

template <typename Query>
void run(benchmark::State& state, Query query) {
  const int boulders = static_cast<int>(state.range(0));
  // World and poses are built ahead of the loop, so only the queries are timed.
  const World world = latticeWorld(boulders);
  const std::vector<Pose> poses = randomPoses(boulders, 4096);
  std::size_t next = 0;
  for (auto _ : state) {
    query(world, poses[next]);
    // Wraps from pose 4095 back to 0, so a run of any length cycles through the same places.
    next = (next + 1) % poses.size();
  }
}

void martianContact(benchmark::State& state) {
  run(state, [](const World& world, const Pose& pose) {
    benchmark::DoNotOptimize(firstMartianContact(world, pose.pos));
  });
}
BENCHMARK(martianContact)->Arg(10'000)->Arg(100'000);

void lookAhead(benchmark::State& state) {
  run(state, [](const World& world, const Pose& pose) {
    benchmark::DoNotOptimize(findObstacleAhead(world.obstacles, pose));
  });
}
BENCHMARK(lookAhead)->Arg(10'000)->Arg(100'000);

void roverHits(benchmark::State& state) {
  run(state, [](const World& world, const Pose& pose) {
    benchmark::DoNotOptimize(firstRoverHit(world, pose.pos));
  });
}
BENCHMARK(roverHits)->Arg(10'000)->Arg(100'000);

}  // namespace
