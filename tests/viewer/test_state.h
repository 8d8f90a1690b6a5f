#pragma once
// A ServerState on one end of a socket pair, with a small world, for the viewer's tests.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "martians/behaviours.h"
#include "platform/sim_time.h"
#include "sched/server_state.h"
#include "fake_clock.h"

inline World smallWorld(double halfSize = 30.0, int runCount = 1) {
  World world;
  world.halfSize = halfSize;
  world.timeLimit = 60'000'000'000;
  world.vehicleParams = {10.0, 2.0, 5.0, 30.0, 60.0, 100.0, 6.0, 2.0};
  world.martianParams = {5.0, 1.0, 2.0, 30.0, 90.0, 100.0, 10.0, 10.0};
  world.obstacles = StaticObstacles({homeBase, Crater{{3.0, {-15.0, 10.0}}}, Boulder{{2.0, {10.0, -10.0}}}});
  RunSpec run;
  run.vehicle.pos = {20.0, 20.0};
  run.vehicle.dirVec = {1.0, 0.0};
  world.runs.assign(static_cast<std::size_t>(runCount), run);
  world.vehiclePose = run.vehicle;
  return world;
}

struct SocketPair {
  int fds[2] = {-1, -1};
  SocketPair() {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) ADD_FAILURE() << "socketpair";
  }
  ~SocketPair() {
    close(fds[0]);
    close(fds[1]);
  }
};

/// The server's end is fds[0]; the state never moves, as the viewer keeps pointers into it.
inline std::unique_ptr<ServerState> makeState(const SocketPair& sockets, World world) {
  static SeededRandomSource randomSource;
  const int fd = sockets.fds[0];
  return std::unique_ptr<ServerState>(new ServerState{.world = std::move(world),
                                                      .connection = Connection{-1, fd},
                                                      .sendBuffer = SendBuffer(fd),
                                                      .commandReader = CommandReader(fd),
                                                      .randomSource = &randomSource});
}
