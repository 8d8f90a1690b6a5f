// One vehicle step of the rover and 100 Martians among 10 000 obstacles (and of 1 000
// among 100 000), all visible: the Martians touch nothing, so a plain walk would test
// every obstacle for each of them, and the rover every tracked object. The step goes
// through the obstacle index as the game does.
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <vector>

#include "martians/martian.h"
#include "physics/vehicle_step.h"

namespace {

World crowdedWorld(int obstacles, int martians) {
  World world;
  world.halfSize = 1000.0;
  world.vehicleParams = MotionParams{2.0, 1.0, 2.0, 30.0, 60.0, 100.0, 10.0, 5.0};
  world.martianParams = world.vehicleParams;
  std::vector<Obstacle> list{homeBase};
  for (int i = 0; i < obstacles; ++i) {
    const Circle circle{1.0, {-900.0 + 18.0 * (i % 100), 100.0 + 8.0 * (i / 100)}};
    if (i % 2 == 0) list.push_back(Crater{circle});
    else list.push_back(Boulder{circle});
  }
  world.obstacles = StaticObstacles(std::move(list));
  for (int i = 0; i < martians; ++i) {
    auto martian = std::make_shared<Martian>();
    martian->index = i;
    martian->pose = Pose{0.0, 0.0, 0.0, {-900.0 + 18.0 * (i % 100), -500.0 - 5.0 * (i / 100)}, {1.0, 0.0}};
    world.martians.push_back(martian);
  }
  world.vehiclePose = Pose{0.0, 0.0, 0.0, {-500.0, -700.0}, {1.0, 0.0}};
  for (const MartianRef& m : world.martians) {
    world.trackedObjects.push_back({MartianObject{m}, std::make_shared<int>(1)});
  }
  for (const Obstacle& o : world.obstacles) {
    WorldObject object = std::visit([](const auto& v) -> WorldObject { return v; }, o);
    world.trackedObjects.push_back({object, std::make_shared<int>(1)});
  }
  return world;
}

void vehicleStepCrowded(benchmark::State& state) {
  World world = crowdedWorld(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const PhysicsContext physics = makePhysicsContext(world);
  for (auto _ : state) {
    StepOutcome outcome = vehicleStep(world, physics);
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(vehicleStepCrowded)->Args({10'000, 100})->Args({100'000, 1'000});

}  // namespace
