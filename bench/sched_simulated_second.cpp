// One simulated second of a busy game through the real event schedule on a fake clock:
// 100 vehicle steps, 20 Martian steps, 20 command polls and 10 telemetry messages, with
// every boulder and Martian inside the rover's view. A thread plays the client and
// discards every byte. Beside the time: the heap blocks asked for per simulated second.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "mapfile/map_loader.h"
#include "martians/behaviours.h"
#include "platform/constants.h"
#include "sched/game.h"
#include "fake_clock.h"
#include "heap_counter.h"

namespace {

// Boulders on a jittered lattice of spacing 10 around the origin, a Martian in every
// few lattice gaps, the rover in a clear cell; the view reaches the whole square.
std::string busyMap(int boulders, int martians) {
  std::mt19937 random(97);
  std::uniform_real_distribution<double> jitter(-2.5, 2.5);
  std::uniform_real_distribution<double> radius(0.5, 2.0);
  std::uniform_real_distribution<double> heading(-180.0, 180.0);
  int side = 1;
  while (side * side < boulders) ++side;
  const double half = 5.0 * side + 10.0;
  std::string map = "{\"size\": " + std::to_string(2.0 * half) + ", \"timeLimit\": 1000000000,";
  map += "\"vehicleParams\": {\"maxSpeed\": 10, \"accel\": 2, \"brake\": 5, \"turn\": 30,"
         " \"hardTurn\": 60, \"rotAccel\": 100, \"frontView\": 100000, \"rearView\": 100000},";
  map += "\"martianParams\": {\"maxSpeed\": 5, \"accel\": 1, \"brake\": 2, \"turn\": 30,"
         " \"hardTurn\": 90, \"rotAccel\": 100, \"frontView\": 10, \"rearView\": 10},";
  map += "\"craters\": [], \"boulders\": [";
  for (int i = 0; i < boulders; ++i) {
    const double x = -5.0 * side + 10.0 * (i % side) + jitter(random);
    const double y = -5.0 * side + 10.0 * (i / side) + jitter(random);
    if (i > 0) map += ",";
    map += "{\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) +
           ", \"r\": " + std::to_string(radius(random)) + "}";
  }
  map += "], \"runs\": [{\"vehicle\": {\"x\": 15, \"y\": 15, \"dir\": 10}, \"enemies\": [";
  for (int i = 0; i < martians; ++i) {
    // Gaps of the lattice lie at odd multiples of 5.
    const int cell = (i * 7919) % (side * side);
    const double x = -5.0 * side + 10.0 * (cell % side) + 5.0;
    const double y = -5.0 * side + 10.0 * (cell / side) + 5.0;
    if (i > 0) map += ",";
    map += "{\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) +
           ", \"dir\": " + std::to_string(heading(random)) + ", \"speed\": 2, \"view\": 20}";
  }
  map += "]}]}";
  return map;
}

World loadBusyMap(int boulders, int martians) {
  char path[] = "/tmp/busy_map_XXXXXX";
  const int fd = mkstemp(path);
  const std::string text = busyMap(boulders, martians);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    std::abort();
  }
  close(fd);
  World world = loadMap(path);
  unlink(path);
  return world;
}

void simulatedSecond(benchmark::State& benchState) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    benchState.SkipWithError("socketpair failed");
    return;
  }
  std::atomic<bool> done{false};
  std::thread client([&] {
    char sink[1 << 16];
    while (!done.load()) {
      if (recv(fds[1], sink, sizeof sink, 0) <= 0) break;
    }
  });
  {
    SeededRandomSource randomSource;
    ServerState state{.world = loadBusyMap(static_cast<int>(benchState.range(0)),
                                           static_cast<int>(benchState.range(1))),
                      .connection = Connection{-1, fds[0]},
                      .sendBuffer = SendBuffer(fds[0]),
                      .commandReader = CommandReader(fds[0]),
                      .randomSource = &randomSource};
    EventQueue queue;
    FakeClock clock;
    startGame(state, false, queue, clock);
    clock.now += nextRunDelay;
    runDueEvents(state, queue, clock);  // the round start and its first telemetry
    const std::size_t blocksBefore = heapCounts().blocks;
    for (auto _ : benchState) {
      for (int step = 0; step < 100; ++step) {
        clock.now += stepPeriod;
        runDueEvents(state, queue, clock);
      }
    }
    benchState.counters["heapBlocksPerSecond"] =
        static_cast<double>(heapCounts().blocks - blocksBefore) /
        static_cast<double>(benchState.iterations());
    benchState.counters["martiansLeft"] = static_cast<double>(state.world.martians.size());
  }
  done.store(true);
  shutdown(fds[0], SHUT_RDWR);
  client.join();
  close(fds[0]);
  close(fds[1]);
}

}  // namespace

BENCHMARK(simulatedSecond)
    ->Args({10'000, 100})
    ->Args({100'000, 1'000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
