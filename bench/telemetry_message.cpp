// One telemetry message over a crowded world: visibility, occlusion and the text.
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <random>

#include <benchmark/benchmark.h>

#include "martians/martian.h"
#include "net/messages.h"
#include "platform/constants.h"

namespace {

constexpr int obstacleCount = 10'000;  // home included
constexpr int martianCount = 100;

World crowdedWorld() {
  std::mt19937 random(1234);
  std::uniform_real_distribution<double> coordinate(-500.0, 500.0);
  std::uniform_real_distribution<double> radius(0.5, 2.0);
  std::uniform_real_distribution<double> heading(-180.0, 180.0);

  World world;
  world.halfSize = 500.0;
  world.vehicleParams.frontView = 30.0;
  world.vehicleParams.rearView = 10.0;
  world.vehiclePose.heading = 30.0;
  world.vehiclePose.dirVec = Vec2{std::cos(30.0 * degToRad), std::sin(30.0 * degToRad)};
  world.vehiclePose.pos = Vec2{12.0, -7.0};
  world.control = ControlState{1, 1};
  for (int i = 0; i < martianCount; ++i) {
    auto martian = std::make_shared<Martian>();
    martian->index = i;
    martian->pose.pos = Vec2{coordinate(random) * 0.1, coordinate(random) * 0.1};
    martian->pose.heading = heading(random);
    martian->pose.speed = 2.5;
    world.trackedObjects.push_back({MartianObject{martian}, std::make_shared<int>(0)});
  }
  world.trackedObjects.push_back({Home{}, std::make_shared<int>(0)});
  for (int i = 1; i < obstacleCount; ++i) {
    const Circle circle{radius(random), {coordinate(random), coordinate(random)}};
    WorldObject object = i % 2 == 0 ? WorldObject{Crater{circle}} : WorldObject{Boulder{circle}};
    world.trackedObjects.push_back({std::move(object), std::make_shared<int>(0)});
  }
  return world;
}

void telemetryMessage(benchmark::State& state) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    state.SkipWithError("socketpair failed");
    return;
  }
  World world = crowdedWorld();
  SendBuffer buffer(fds[0]);
  const SimTime runStart = seconds(3);
  const TelemetryContext context{&world, makeViewEllipse(world.vehicleParams), &runStart, &buffer};
  char sink[1 << 16];
  std::size_t bytes = 0;
  for (auto _ : state) {
    sendTelemetry(runStart + milliseconds(100), context);
    for (;;) {
      const ssize_t n = recv(fds[1], sink, sizeof sink, MSG_DONTWAIT);
      if (n <= 0) break;
      bytes += static_cast<std::size_t>(n);
    }
  }
  state.counters["bytesPerMessage"] =
      static_cast<double>(bytes) / static_cast<double>(state.iterations());
  close(fds[0]);
  close(fds[1]);
}

}  // namespace

BENCHMARK(telemetryMessage)->Unit(benchmark::kMicrosecond);
