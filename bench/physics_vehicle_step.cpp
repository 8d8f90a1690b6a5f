// One vehicle step of the rover and 100 Martians among 10 000 obstacles, all visible:
// the Martians touch nothing, so each walks the whole obstacle list, and the rover
// tests every tracked object (through the obstacle index as the game does).
#include <benchmark/benchmark.h>

#include <memory>

#include "mapfile/obstacle_index.h"
#include "martians/martian.h"
#include "physics/vehicle_step.h"

namespace {

World crowdedWorld() {
  World world;
  world.halfSize = 1000.0;
  world.vehicleParams = MotionParams{2.0, 1.0, 2.0, 30.0, 60.0, 100.0, 10.0, 5.0};
  world.martianParams = world.vehicleParams;
  world.obstacles.push_back(homeBase);
  for (int i = 0; i < 10'000; ++i) {
    const Circle circle{1.0, {-900.0 + 18.0 * (i % 100), 100.0 + 8.0 * (i / 100)}};
    if (i % 2 == 0) world.obstacles.push_back(Crater{circle});
    else world.obstacles.push_back(Boulder{circle});
  }
  for (int i = 0; i < 100; ++i) {
    auto martian = std::make_shared<Martian>();
    martian->index = i;
    martian->pose = Pose{0.0, 0.0, 0.0, {-900.0 + 18.0 * i, -500.0}, {1.0, 0.0}};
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
  world.obstacleIndex = std::make_shared<const ObstacleIndex>(world.obstacles);
  bindTrackedObstacles(world);  // as a telemetry message would
  return world;
}

void vehicleStepCrowded(benchmark::State& state) {
  World world = crowdedWorld();
  const PhysicsContext physics = makePhysicsContext(world);
  for (auto _ : state) {
    StepOutcome outcome = vehicleStep(world, physics);
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(vehicleStepCrowded);

}  // namespace
