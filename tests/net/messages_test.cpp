/*
 * Compares the text of the init, event and telemetry messages byte for byte with what arrives at
 * the other end of a SendPeer. Where it matters, the tests look at the separate sends as well: a
 * short message goes out in one, a long one in pieces of 1200 bytes. After each message the buffer
 * must be empty, so nothing is held back for the next. The telemetry tests share a fixture whose
 * world, start time and buffer are handed over by pointer.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "martians/martian.h"
#include "net/messages.h"
#include "net/number_text.h"
#include "platform/constants.h"
#include "platform/errors.h"
#include "send_test_peer.h"

namespace {

World initWorld() {
  World world;
  world.halfSize = 50.0;
  world.timeLimit = milliseconds(60'000);
  world.vehicleParams.rearView = 5.0;
  world.vehicleParams.frontView = 30.0;
  world.vehicleParams.maxSpeed = 10.0;
  world.vehicleParams.turn = 20.0;
  world.vehicleParams.hardTurn = 60.0;
  return world;
}

// The half size of 50 is sent doubled, as width and height. Lengths and speed carry three
// decimals, the turn rates one, and the time limit is whole milliseconds.
TEST(InitMessage, ExactBytesInOneSend) {
  SendPeer peer;
  sendInitMessage(initWorld(), peer.buffer());
  const std::vector<std::string> sends = peer.takeSends();
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0], "I 100.000 100.000 60000 5.000 30.000 10.000 20.0 60.0 ;");
  EXPECT_EQ(sends[0].size(), 55u);
  EXPECT_EQ(peer.buffer().fill(), 0);
}

struct InitCase {
  const char* description;
  void (*change)(World&);
  const char* text;
};

// No value is corrected or refused on the way out. The signs differ by type: an integer time of −5
// ms reads "~5", while a real keeps '-', even when −0.04 rounds to "-0.0". Large reals are written
// out in full, without an exponent.
TEST(InitMessage, ValuesAreSentUnchecked) {
  const InitCase cases[] = {
      {"odd size, 1 ms", [](World& w) { w.halfSize = 3.5; w.timeLimit = milliseconds(1); },
       "I 7.000 7.000 1 5.000 30.000 10.000 20.0 60.0 ;"},
      {"zero time limit", [](World& w) { w.timeLimit = 0; },
       "I 100.000 100.000 0 5.000 30.000 10.000 20.0 60.0 ;"},
      {"negative time limit", [](World& w) { w.timeLimit = milliseconds(-5); },
       "I 100.000 100.000 ~5 5.000 30.000 10.000 20.0 60.0 ;"},
      {"negative view, turn rounding to zero",
       [](World& w) { w.vehicleParams.rearView = -2.0; w.vehicleParams.turn = -0.04; },
       "I 100.000 100.000 60000 -2.000 30.000 10.000 -0.0 60.0 ;"},
      {"huge top speed", [](World& w) { w.vehicleParams.maxSpeed = 1e21; },
       "I 100.000 100.000 60000 5.000 30.000 1000000000000000000000.000 20.0 60.0 ;"},
  };
  for (const InitCase& row : cases) {
    World world = initWorld();
    row.change(world);
    SendPeer peer;
    sendInitMessage(world, peer.buffer());
    EXPECT_EQ(peer.takeText(), row.text) << row.description;
  }
}

// Each of the four huge numbers takes 301 digits plus ".000", 305 characters, which brings the
// message to 1250 bytes: one full send of 1200 and a second with the remaining 50.
TEST(InitMessage, AMessageLongerThanTheBufferArrivesWhole) {
  World world = initWorld();
  world.halfSize = 1e300;
  world.vehicleParams.rearView = 1e300;
  world.vehicleParams.frontView = 1e300;
  SendPeer peer;
  sendInitMessage(world, peer.buffer());
  const std::vector<std::string> sends = peer.takeSends();
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_EQ(sends[0].size(), 1200u);
  const std::string side = formatReal(2e300, 3);
  const std::string view = formatReal(1e300, 3);
  EXPECT_EQ(sends[0] + sends[1],
            "I " + side + " " + side + " 60000 " + view + " " + view + " 10.000 20.0 60.0 ;");
}

TEST(EventMessage, LetterAndMillisecondsInOneSend) {
  SendPeer peer;
  sendEventMessage('B', milliseconds(1230), peer.buffer());
  sendEventMessage('K', milliseconds(10), peer.buffer());
  // One unit short of 91 ms still prints 90, so the fraction is cut off, not rounded.
  sendEventMessage('S', milliseconds(90) + 999'999, peer.buffer());
  EXPECT_EQ(peer.takeSends(), (std::vector<std::string>{"B 1230 ;", "K 10 ;", "S 90 ;"}));
  EXPECT_EQ(peer.buffer().fill(), 0);
}

Pose poseOf(Vec2 pos, double heading, double speed) {
  Pose pose;
  pose.pos = pos;
  pose.heading = heading;
  pose.speed = speed;
  const double rad = heading * degToRad;
  // The direction vector has to agree with the heading, as the two are stored separately.
  pose.dirVec = Vec2{std::cos(rad), std::sin(rad)};
  return pose;
}

class Telemetry : public testing::Test {
 protected:
  Telemetry() {
    world.vehicleParams.frontView = 30.0;
    world.vehicleParams.rearView = 30.0;  // a disc: everything within 30 is seen
    world.vehiclePose = poseOf({0.0, 0.0}, 0.0, 0.0);
  }
  // The view ellipse is computed at the time of this call, whereas the world and the start time
  // are read through pointers. A test that changes the view parameters therefore needs a new
  // context.
  TelemetryContext context() {
    return TelemetryContext{&world, makeViewEllipse(world.vehicleParams), &runStart,
                            &peer.buffer(), &lists};
  }
  // Each object gets its own counter starting at 0, which shows afterwards whether telemetry saw
  // it.
  void track(WorldObject object) {
    world.trackedObjects.push_back(TrackedObject{std::move(object), std::make_shared<int>(0)});
  }
  MartianRef martianAt(std::int32_t index, Pose pose) {
    auto martian = std::make_shared<Martian>();
    martian->index = index;
    martian->pose = pose;
    return martian;
  }
  std::string send(SimTime elapsed) {
    sendTelemetry(runStart + elapsed, context());
    EXPECT_EQ(peer.buffer().fill(), 0);
    return peer.takeText();
  }

  World world;
  // Starting at a nonzero time makes the subtraction visible: a send due at 7.3 s must print 300.
  SimTime runStart = seconds(7);
  SendPeer peer;
  VisibilityLists lists;
};

// The boulder is 80 away with a view of 30, so it leaves no entry in the message and its counter
// stays 0.
TEST_F(Telemetry, NothingVisible) {
  world.vehiclePose = poseOf({-40.0, 25.0}, 0.0, 0.0);
  track(Boulder{{1.0, {40.0, 25.0}}});
  EXPECT_EQ(send(0), "T 0 -- -40.000 25.000 0.0 0.000 ;");
  EXPECT_EQ(*world.trackedObjects[0].visible, 0);
}

TEST_F(Telemetry, RoverFieldsAndCircleEntries) {
  world.vehiclePose = poseOf({12.5, -3.25}, -90.0, 1.5);
  world.control = ControlState{2, 1};
  track(Home{});
  track(Boulder{{2.0, {20.0, 0.0}}});
  EXPECT_EQ(send(milliseconds(300)),
            "T 300 aL 12.500 -3.250 -90.0 1.500 h 0.000 0.000 5.000 b 20.000 0.000 2.000 ;");
}

// The text puts acceleration before turn, the reverse of ControlState: {-2, -1} becomes "bR".
// Capitals mark the hard turns and '-' stands for neutral in either place.
TEST_F(Telemetry, ControlLetters) {
  struct Row {
    ControlState control;
    const char* letters;
  };
  const Row rows[] = {
      {{-2, -1}, "bR"}, {{-1, 0}, "-r"}, {{0, 1}, "a-"}, {{1, -1}, "bl"}, {{2, 0}, "-L"},
  };
  for (const Row& row : rows) {
    world.control = row.control;
    EXPECT_EQ(send(milliseconds(100)), std::string("T 100 ") + row.letters +
                                           " 0.000 0.000 0.0 0.000 ;");
  }
}

// Nothing of the message is sent when its time or a control has no text.
TEST_F(Telemetry, FaultsRaiseBeforeAnyByte) {
  const int intMax = std::numeric_limits<int>::max();
  const int intMin = std::numeric_limits<int>::min();
  // Besides the values next to the table's edges, the extreme ints are tried, where computing an
  // index from the control could itself overflow. In the last row, 100 ms minus the smallest
  // SimTime exceeds the type's range.
  const struct {
    const char* description;
    ControlState control;
    SimTime runStart, due;
    ErrorKind kind;
  } rows[] = {
      {"accel above the table", {0, 2}, 0, 0, ErrorKind::Match},
      {"accel below the table", {0, -2}, 0, 0, ErrorKind::Match},
      {"turn above the table", {3, 0}, 0, 0, ErrorKind::Match},
      {"turn below the table", {-3, 0}, 0, 0, ErrorKind::Match},
      {"largest int", {intMax, intMax}, 0, 0, ErrorKind::Match},
      {"smallest int", {intMin, 0}, 0, 0, ErrorKind::Match},
      {"time since the round start overflows", {0, 0}, std::numeric_limits<SimTime>::min(),
       milliseconds(100), ErrorKind::Overflow},
  };
  for (const auto& row : rows) {
    world.control = row.control;
    runStart = row.runStart;
    try {
      sendTelemetry(row.due, context());
      // Reached when no error was raised. It records the failure and lets the remaining rows run.
      ADD_FAILURE() << row.description << ": no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), row.kind) << row.description;
    }
    // An error found halfway through writing would leave the start of a message in the buffer, to
    // be sent ahead of the next one.
    EXPECT_EQ(peer.buffer().fill(), 0) << row.description;
    EXPECT_EQ(peer.takeText(), "") << row.description;
  }
}

// Entries keep the order of tracking, with no grouping by kind. The Martian at (200, 0) is skipped
// without leaving a gap, and headings of 180 and −180 are printed as given instead of being
// brought to one form.
TEST_F(Telemetry, EntriesFollowTheTrackedOrder) {
  world.vehiclePose = poseOf({-10.0, 10.0}, 45.0, 0.0);
  track(MartianObject{martianAt(0, poseOf({-20.0, 15.5}, -135.0, 2.75))});
  track(MartianObject{martianAt(1, poseOf({200.0, 0.0}, 0.0, 1.0))});  // out of view
  track(MartianObject{martianAt(2, poseOf({-12.0, 9.0}, 180.0, -1.25))});
  track(MartianObject{martianAt(3, poseOf({-11.0, 8.0}, -180.0, 0.0))});
  track(Home{});
  track(Crater{{1.5, {5.0, 5.0}}});
  track(Boulder{{1.5, {12.5, -3.25}}});
  EXPECT_EQ(send(milliseconds(1200)),
            "T 1200 -- -10.000 10.000 45.0 0.000 "
            "m -20.000 15.500 -135.0 2.750 "
            "m -12.000 9.000 180.0 -1.250 "
            "m -11.000 8.000 -180.0 0.000 "
            "h 0.000 0.000 5.000 "
            "c 5.000 5.000 1.500 "
            "b 12.500 -3.250 1.500 ;");
}

TEST_F(Telemetry, AMessageLongerThanTheBufferArrivesInPieces) {
  std::string expected = "T 150 -- 0.000 0.000 0.0 0.000 ";
  for (int i = 0; i < 100; ++i) {
    // The centres run from x = 10 to 22.375 at y = −5, which keeps all hundred within the view of
    // 30. Steps of 0.125 are exact at three decimals, so no rounding enters the expected text.
    const Circle circle{0.125, {10.0 + 0.125 * i, -5.0}};
    track(Boulder{circle});
    expected += "b " + formatReal(circle.centre.x, 3) + " -5.000 0.125 ";
  }
  expected += ";";
  sendTelemetry(runStart + milliseconds(150), context());
  const std::vector<std::string> sends = peer.takeSends();
  // Division rounded up: 31 bytes of header, 100 entries of 22 and the final ';' make 2232, hence
  // two sends. The cut falls inside the 54th entry, as pieces are filled to 1200 without regard to
  // where an entry ends.
  ASSERT_EQ(sends.size(), (expected.size() + 1199) / 1200);
  std::string stream;
  for (std::size_t i = 0; i < sends.size(); ++i) {
    if (i + 1 < sends.size()) {
      EXPECT_EQ(sends[i].size(), 1200u) << "send " << i;
    }
    stream += sends[i];
  }
  EXPECT_EQ(stream, expected);
  // Splitting the message must not count an object twice.
  for (const TrackedObject& tracked : world.trackedObjects) EXPECT_EQ(*tracked.visible, 1);
}

}  // namespace
