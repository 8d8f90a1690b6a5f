// A telemetry message over a crowded view asks nothing of the heap once the game's
// visibility lists have grown: this binary counts every operator new.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "heap_counter.h"
#include "martians/martian.h"
#include "net/messages.h"

namespace {

struct Crowd {
  const char* description;
  int side;  // boulders and craters on a side × side lattice around the rover
  int martians;
};

// Lattice points lie 10 apart from `origin` on; the gaps between them are clear.
double origin(const Crowd& crowd) { return -5.0 * crowd.side; }
Vec2 gap(const Crowd& crowd, int column, int row) {
  return Vec2{origin(crowd) + 10.0 * column + 5.0, origin(crowd) + 10.0 * row + 5.0};
}

Vec2 roverPosition(const Crowd& crowd) { return gap(crowd, crowd.side / 2, crowd.side / 2); }

// Every second lattice point a boulder, the others craters, with Martians in the first
// rows of gaps. The rover sits in a gap in the middle and sees the whole field; a boulder
// just ahead of it hides a wedge of what lies beyond.
std::vector<TrackedObject> crowdedRound(const Crowd& crowd, std::vector<MartianRef>& martians) {
  std::vector<TrackedObject> tracked;
  martians.clear();
  for (int i = 0; i < crowd.martians; ++i) {
    auto martian = std::make_shared<Martian>();
    martian->index = i;
    martian->pose.pos = gap(crowd, i % crowd.side, i / crowd.side);
    martians.push_back(martian);
    tracked.push_back({MartianObject{martian}, std::make_shared<int>(0)});
  }
  tracked.push_back({Home{}, std::make_shared<int>(0)});
  const Vec2 rover = roverPosition(crowd);
  tracked.push_back({Boulder{{1.0, {rover.x + 1.2, rover.y}}}, std::make_shared<int>(0)});
  for (int i = 0; i < crowd.side * crowd.side; ++i) {
    const Circle circle{0.5 + 0.25 * (i % 5), {origin(crowd) + 10.0 * (i % crowd.side),
                                               origin(crowd) + 10.0 * (i / crowd.side)}};
    tracked.push_back({i % 2 == 0 ? WorldObject{Boulder{circle}} : WorldObject{Crater{circle}},
                       std::make_shared<int>(0)});
  }
  return tracked;
}

class TelemetryHeap : public testing::TestWithParam<Crowd> {
 protected:
  TelemetryHeap() {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds_) != 0) ADD_FAILURE() << "socketpair failed";
    buffer_ = std::make_unique<SendBuffer>(fds_[0]);
    // A message is longer than the socket holds, so the client reads on its own thread.
    client_ = std::thread([fd = fds_[1]] {
      char sink[1 << 16];
      while (recv(fd, sink, sizeof sink, 0) > 0) {
      }
    });
    world.vehicleParams.frontView = 1e6;
    world.vehicleParams.rearView = 1e6;
    world.vehiclePose.pos = roverPosition(GetParam());
    world.vehiclePose.dirVec = Vec2{1.0, 0.0};
  }
  ~TelemetryHeap() override {
    shutdown(fds_[0], SHUT_RDWR);
    client_.join();
    close(fds_[0]);
    close(fds_[1]);
  }

  /// The Martians take a step, then one message goes out.
  void sendMessage(SimTime elapsed) {
    for (const MartianRef& martian : martians) martian->pose.pos.y += 0.5;
    sendTelemetry(runStart + elapsed,
                  TelemetryContext{&world, makeViewEllipse(world.vehicleParams), &runStart,
                                   buffer_.get(), &lists});
  }

  /// The heap blocks asked for by `count` messages from `first` × 100 ms of the round on.
  std::size_t blocksOverMessages(int first, int count) {
    const std::size_t before = heapCounts().blocks;
    for (int i = first; i < first + count; ++i) sendMessage(milliseconds(100 * i));
    return heapCounts().blocks - before;
  }

  World world;
  std::vector<MartianRef> martians;
  SimTime runStart = seconds(2);
  VisibilityLists lists;  // the game's, kept from round to round

 private:
  int fds_[2] = {-1, -1};
  std::unique_ptr<SendBuffer> buffer_;
  std::thread client_;
};

TEST_P(TelemetryHeap, OnlyARoundsFirstMessageMayGrowTheLists) {
  world.trackedObjects = crowdedRound(GetParam(), martians);
  sendMessage(0);
  int seen = 0;
  for (const TrackedObject& tracked : world.trackedObjects) seen += *tracked.visible;
  // The premise: thousands in view, and some hidden behind the boulders.
  EXPECT_GT(seen, 1'000);
  EXPECT_LT(seen, static_cast<int>(world.trackedObjects.size()));
  EXPECT_EQ(blocksOverMessages(1, 5), 0u);

  // The next round of the same map starts with lists already grown.
  world.trackedObjects = crowdedRound(GetParam(), martians);
  EXPECT_EQ(blocksOverMessages(0, 6), 0u) << "the next round, its first message included";
}

INSTANTIATE_TEST_SUITE_P(Crowds, TelemetryHeap,
                         testing::Values(Crowd{"objects2000", 44, 50},
                                         Crowd{"objects4000", 63, 100}),
                         [](const testing::TestParamInfo<Crowd>& info) {
                           return std::string(info.param.description);
                         });

}  // namespace
