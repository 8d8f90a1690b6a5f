// The message number forms alone: the reals and angles of a telemetry message.
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "net/number_text.h"

namespace {

// Coordinates, radii and speeds as a crowded map gives them, a few past the exact path.
std::vector<double> messageReals() {
  std::mt19937_64 random(4321);
  std::uniform_real_distribution<double> coordinate(-5000.0, 5000.0);
  std::vector<double> values(4096);
  for (double& value : values) value = coordinate(random);
  for (std::size_t i = 0; i < values.size(); i += 64) values[i] = 1e17 + static_cast<double>(i);
  return values;
}

template <typename Write>
void writeAll(benchmark::State& state, Write write) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    state.SkipWithError("socketpair failed");
    return;
  }
  std::thread client([fd = fds[1]] {
    char sink[1 << 16];
    while (recv(fd, sink, sizeof sink, 0) > 0) {
    }
  });
  const std::vector<double> values = messageReals();
  SendBuffer buffer(fds[0]);
  for (auto _ : state) {
    for (const double value : values) write(buffer, value);
  }
  flushSendBuffer(buffer, buffer.fill());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
  shutdown(fds[0], SHUT_WR);
  client.join();
  close(fds[0]);
  close(fds[1]);
}

void reals(benchmark::State& state) { writeAll(state, writeReal); }
void angles(benchmark::State& state) { writeAll(state, writeAngle); }

}  // namespace

BENCHMARK(reals)->Unit(benchmark::kMicrosecond);
BENCHMARK(angles)->Unit(benchmark::kMicrosecond);
