// One telemetry message over a crowded world: visibility, occlusion and the text.
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>

#include <benchmark/benchmark.h>

#include "martians/martian.h"
#include "net/messages.h"
#include "platform/constants.h"

namespace {

struct Crowd {
  int obstacles;  // home included
  int martians;
  bool craters;   // every second obstacle a crater, else boulders only
  double halfSize;
  double frontView;
  double rearView;
};

// Fills only the tracked objects, not the world's obstacle index or Martian list. The fixed seed
// makes the draws repeat, so the order of the calls to `random` decides the layout.
World crowdedWorld(const Crowd& crowd) {
  std::mt19937 random(1234);
  std::uniform_real_distribution<double> coordinate(-crowd.halfSize, crowd.halfSize);
  std::uniform_real_distribution<double> radius(0.5, 2.0);
  std::uniform_real_distribution<double> heading(-180.0, 180.0);

  World world;
  world.halfSize = crowd.halfSize;
  world.vehicleParams.frontView = crowd.frontView;
  world.vehicleParams.rearView = crowd.rearView;
  world.vehiclePose.heading = 30.0;
  // Must agree with the heading set above: 30 degrees gives about (0.866, 0.5).
  world.vehiclePose.dirVec = Vec2{std::cos(30.0 * degToRad), std::sin(30.0 * degToRad)};
  world.vehiclePose.pos = Vec2{12.0, -7.0};
  world.control = ControlState{1, 1};
  for (int i = 0; i < crowd.martians; ++i) {
    auto martian = std::make_shared<Martian>();
    martian->index = i;
    // Scaling by 0.1 gathers the Martians around the rover: with a half size of 500 they start
    // within 50 of the origin on each axis.
    martian->pose.pos = Vec2{coordinate(random) * 0.1, coordinate(random) * 0.1};
    martian->pose.heading = heading(random);
    martian->pose.speed = 2.5;
    world.trackedObjects.push_back({MartianObject{martian}, std::make_shared<int>(0)});
  }
  world.trackedObjects.push_back({Home{}, std::make_shared<int>(0)});
  // Starts at 1 because the home added above counts as one of the obstacles. With craters on, even
  // indices become craters and odd ones boulders.
  for (int i = 1; i < crowd.obstacles; ++i) {
    const Circle circle{radius(random), {coordinate(random), coordinate(random)}};
    const bool crater = crowd.craters && i % 2 == 0;
    WorldObject object = crater ? WorldObject{Crater{circle}} : WorldObject{Boulder{circle}};
    world.trackedObjects.push_back({std::move(object), std::make_shared<int>(0)});
  }
  return world;
}

/// Moves every Martian one telemetry period along its heading, turning back at the edge.
void wander(World& world) {
  for (TrackedObject& tracked : world.trackedObjects) {
    const auto* item = std::get_if<MartianObject>(&tracked.object);
    if (item == nullptr) continue;
    // The item is const, but the Martian behind its pointer is not, so the pose changes in place.
    Pose& pose = item->martian->pose;
    const double rad = pose.heading * degToRad;
    // The factor 0.1 is the period in seconds: at speed 2.5 a Martian covers 0.25 per message.
    pose.pos.x += 0.1 * pose.speed * std::cos(rad);
    pose.pos.y += 0.1 * pose.speed * std::sin(rad);
    if (std::fabs(pose.pos.x) > world.halfSize || std::fabs(pose.pos.y) > world.halfSize) {
      // The sign test keeps the turned heading within -180 to 180: 30 becomes -150, -30 becomes
      // 150, and 0 becomes 180.
      pose.heading = pose.heading > 0.0 ? pose.heading - 180.0 : pose.heading + 180.0;
    }
  }
}

void runTelemetry(benchmark::State& state, const Crowd& crowd) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    state.SkipWithError("socketpair failed");
    return;
  }
  // A long message fills the socket, so the client side drains it on its own thread.
  std::uint64_t bytes = 0;
  // Only this thread touches `bytes` until the join, so the count needs no lock or atomic.
  std::thread client([&bytes, fd = fds[1]] {
    char sink[1 << 16];
    for (;;) {
      const ssize_t n = recv(fd, sink, sizeof sink, 0);
      // Zero means the sending side has shut down and everything it sent has been read.
      if (n <= 0) return;
      bytes += static_cast<std::uint64_t>(n);
    }
  });
  World world = crowdedWorld(crowd);
  SendBuffer buffer(fds[0]);
  const SimTime runStart = seconds(3);
  // One set of lists serves all messages, as the context holds only pointers; what they point to
  // must outlive the loop.
  VisibilityLists lists;
  const TelemetryContext context{&world, makeViewEllipse(world.vehicleParams), &runStart, &buffer,
                                 &lists};
  for (auto _ : state) {
    wander(world);
    // The time is the same in each iteration, 100 ms into the run, so messages differ only through
    // the Martians' moves.
    sendTelemetry(runStart + milliseconds(100), context);
  }
  // This ends the client's recv loop; without it the join would wait forever. The join must in
  // turn come before `bytes` is read and the sockets are closed.
  shutdown(fds[0], SHUT_WR);
  client.join();
  state.counters["bytesPerMessage"] =
      static_cast<double>(bytes) / static_cast<double>(state.iterations());
  close(fds[0]);
  close(fds[1]);
}

void telemetryMessage(benchmark::State& state) {
  runTelemetry(state, Crowd{10'000, 100, true, 500.0, 30.0, 10.0});
}

/// Boulders only, at the same density, and a view that takes in the whole world.
void telemetryAllInView(benchmark::State& state) {
  const int boulders = static_cast<int>(state.range(0));
  // Area grows in step with the count, which keeps 100 square units per boulder: 100,000 boulders
  // give a half size of about 1581.
  const double halfSize = 500.0 * std::sqrt(boulders / 10'000.0);
  // The extra obstacle is the home, so `boulders` stays the true number of boulders.
  runTelemetry(state, Crowd{boulders + 1, static_cast<int>(state.range(1)), false, halfSize,
                            3.0 * halfSize, 2.0 * halfSize});
}

}  // namespace

BENCHMARK(telemetryMessage)->Unit(benchmark::kMicrosecond);
BENCHMARK(telemetryAllInView)
    ->ArgNames({"boulders", "martians"})
    ->Args({10'000, 100})
    ->Args({100'000, 1'000})
    ->Unit(benchmark::kMillisecond);
