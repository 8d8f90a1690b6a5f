/*
 * Drives the scheduler by hand: each test sets a fake clock, runs the events due by then, and
 * reads what the server wrote from the other end of a socket pair. The fixture owns both sockets,
 * the server state and the event queue; tests change the world in that state before the round that
 * uses it begins. Message times count from the round start, which is 6'000 ms for the first round.
 * The cases pin a grid within a round: vehicle steps every 10 ms, telemetry every 100 ms, a
 * command poll at 50 ms, Martian steps at 10 and 60 ms.
 */
#include "sched/game.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fixed_random_source.h"
#include "martians/martian.h"
#include "platform/constants.h"
#include "platform/errors.h"
#include "failure_expect.h"
#include "fake_clock.h"
#include "millis.h"

namespace {

// The rover stands still 30 units from the origin, so the time limit is what ends a run in this
// world.
World stillWorld(SimTime timeLimit) {
  World world;
  world.halfSize = 50.0;
  world.timeLimit = timeLimit;
  world.vehicleParams = {10.0, 2.0, 5.0, 30.0, 60.0, 100.0, 20.0, 5.0};
  world.martianParams = {5.0, 1.0, 2.0, 30.0, 90.0, 100.0, 10.0, 10.0};
  world.obstacles = StaticObstacles({homeBase});
  RunSpec run;
  run.vehicle.pos = {30.0, 0.0};
  run.vehicle.heading = 180.0;
  run.vehicle.dirVec = {-1.0, 0.0};
  world.runs = {run};
  return world;
}

// Fills the caller's array and returns the server's end, so one initialiser can both create the
// pair and set serverFd_. ADD_FAILURE is used because ASSERT macros need a function that returns
// void.
int makePair(int (&fds)[2]) {
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) ADD_FAILURE() << "socketpair";
  return fds[0];
}

// A game on one end of a socket pair; the test plays the client on the other end.
class GameTest : public testing::Test {
 protected:
  explicit GameTest(World world = stillWorld(60'000 * ms))
      : serverFd_(makePair(fds_)),
        state_{.world = std::move(world),
               .connection = Connection{-1, serverFd_},
               .sendBuffer = SendBuffer(serverFd_),
               .commandReader = CommandReader(serverFd_),
               .randomSource = &noDraws_} {}
  ~GameTest() override {
    close(fds_[0]);
    close(fds_[1]);
  }

  void start(bool exitWhenDone = false) {
    startGame(state_, exitWhenDone, queue_, clock_);
    received();  // the initialisation message
  }
  void runAt(SimTime t) {
    clock_.now = t;
    runDueEvents(state_, queue_, clock_);
  }
  SimTime t0() const { return state_.runStart; }
  void sendClient(const std::string& bytes) {
    ASSERT_EQ(send(fds_[1], bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }

  /// Everything the client has been sent since the last call, split into messages.
  std::vector<std::string> received() {
    std::string bytes;
    char chunk[4096];
    for (;;) {
      // Non-blocking, because test and server share one thread: an empty socket has to end the
      // loop rather than wait for bytes that nobody could send.
      ssize_t n = recv(fds_[1], chunk, sizeof chunk, MSG_DONTWAIT);
      if (n <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
    std::vector<std::string> messages;
    std::size_t begin = 0;
    for (std::size_t end; (end = bytes.find(';', begin)) != std::string::npos; begin = end + 1) {
      messages.push_back(bytes.substr(begin, end + 1 - begin));
    }
    EXPECT_EQ(begin, bytes.size()) << "a message cut short";
    return messages;
  }

  /// The first two fields of every message ("T 100", "E 200 300 ;" kept whole for "E").
  std::vector<std::string> heads() {
    std::vector<std::string> out;
    for (const std::string& m : received()) {
      // Searching from index 2 skips the blank after 'T', so "T 100 -- 30.000 ..." is cut to "T
      // 100".
      if (m[0] == 'T') out.push_back(m.substr(0, m.find(' ', 2)));
      else out.push_back(m);
    }
    return out;
  }

  // fds_ must stay declared before serverFd_: members are initialised in declaration order, and
  // the descriptors that makePair stores while serverFd_ is set up would otherwise be overwritten
  // by the {-1, -1} here.
  int fds_[2] = {-1, -1};
  int serverFd_;
  FixedRandomSource noDraws_{{}};
  ServerState state_;
  EventQueue queue_;
  FakeClock clock_;
};

TEST_F(GameTest, StartGameSendsInitAndQueuesFirstRoundOneSecondLater) {
  startGame(state_, true, queue_, clock_);
  std::vector<std::string> messages = received();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].substr(0, 2), "I ");
  ASSERT_FALSE(queue_.isEmpty());
  EXPECT_EQ(queue_.firstEntry().time, 6'000 * ms);
  EXPECT_TRUE(std::holds_alternative<NextRound>(queue_.firstEntry().event));
  queue_.removeMinEvent();
  EXPECT_TRUE(queue_.isEmpty());
  ASSERT_TRUE(state_.runState.has_value());
  EXPECT_EQ(state_.runState->runCount, 1);
  EXPECT_TRUE(state_.runState->exitWhenDone);
  EXPECT_EQ(state_.roundCounter, 0);
  EXPECT_FALSE(state_.runOver);
  EXPECT_EQ(state_.runStart, 0);
  EXPECT_EQ(state_.lastStepTime, 0);
  EXPECT_TRUE(state_.results.empty());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(state_.displayMode));
}

TEST_F(GameTest, StillRoverRunsToItsTimeLimit) {
  state_.world.timeLimit = 200 * ms;
  start();
  state_.displayMode = TextTrace{};
  testing::internal::CaptureStdout();
  runAt(6'003 * ms);  // late: T0 is the entry's time, not the clock
  EXPECT_EQ(t0(), 6'000 * ms);
  EXPECT_EQ(state_.roundCounter, 1);
  EXPECT_EQ(heads(), (std::vector<std::string>{"T 0"}));
  for (SimTime t = 10; t <= 200; t += 10) runAt(t0() + t * ms);
  // The score is the 200 ms limit plus 100. The "starting round" line appears because TextTrace is
  // set; the score line is printed without it too, as ScoreLineForNegativeScore shows.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "starting round\nRound 1: time limit exceeded; score = 300\n");
  EXPECT_EQ(heads(), (std::vector<std::string>{"T 100", "T 200", "E 200 300 ;"}));
  ASSERT_EQ(state_.results.size(), 1u);
  EXPECT_EQ(state_.results[0].outcome, RunOutcome::TimeLimitExceeded);
  EXPECT_EQ(state_.results[0].score, 300 * ms);
  EXPECT_TRUE(state_.runOver);  // as after a hit
  EXPECT_TRUE(queue_.isEmpty());  // last run with a window: nothing more queued
}

TEST_F(GameTest, LateCallCatchesUpOnTheGrid) {
  start();
  runAt(6'000 * ms);
  received();
  // One call stands in for 35 vehicle steps. Each entry runs at its own due time, so telemetry is
  // stamped 100, 200 and 300, not 350, and the next step stays on the grid at 360.
  runAt(t0() + 350 * ms);
  EXPECT_EQ(heads(), (std::vector<std::string>{"T 100", "T 200", "T 300"}));
  EXPECT_EQ(state_.lastStepTime, t0() + 350 * ms);
  EXPECT_EQ(queue_.firstEntry().time, t0() + 360 * ms);
  runAt(t0() + 359 * ms);
  EXPECT_EQ(state_.lastStepTime, t0() + 350 * ms);
}

TEST_F(GameTest, EmptyQueueAndNotYetDue) {
  runDueEvents(state_, queue_, clock_);  // empty: only the clock is read
  start();
  runAt(6'000 * ms - 1);
  EXPECT_EQ(state_.roundCounter, 0);
  runAt(6'000 * ms);
  EXPECT_EQ(state_.roundCounter, 1);
}

// Which entries of the last instant run before the time limit ends the run.
struct LimitCase {
  const char* description;
  SimTime limit;
  SimTime lastStep;  // offset of the last vehicle step that ran
  std::vector<std::string> messages;
};

class TimeLimitTies : public GameTest, public testing::WithParamInterface<LimitCase> {
 protected:
  // GetParam() is static in WithParamInterface, so it can be read here although GameTest is
  // constructed before that base.
  TimeLimitTies() : GameTest(stillWorld(GetParam().limit * ms)) {}
};

TEST_P(TimeLimitTies, LastInstant) {
  const LimitCase& c = GetParam();
  start();
  testing::internal::CaptureStdout();
  // A negative limit is already past when the round starts, so the loop still needs its one call
  // at t = 0. Steps of 5 ms let the 25 ms limit be met exactly.
  SimTime end = c.limit > 0 ? c.limit : 0;
  for (SimTime t = 0; t <= end; t += 5) runAt(6'000 * ms + t * ms);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(state_.lastStepTime - t0(), c.lastStep * ms) << c.description;
  EXPECT_EQ(heads(), c.messages) << c.description;
  EXPECT_TRUE(queue_.isEmpty()) << c.description;
}

// Entries due at the same instant have no fixed ranking by kind: at 30 the vehicle step precedes
// the limit, at 20 and 60 the limit comes first. With a limit of 25, steps run at 10 and 20 and
// the run ends with score 25 + 100. In the last two rows no step runs, so lastStepTime is still
// the round start. A tilde is the minus sign: -500 + 100 gives ~400.
INSTANTIATE_TEST_SUITE_P(
    Scheduler, TimeLimitTies,
    testing::Values(
        LimitCase{"not a multiple of 10", 25, 20, {"T 0", "E 25 125 ;"}},
        LimitCase{"10: Martian step, vehicle step, limit", 10, 10, {"T 0", "E 10 110 ;"}},
        LimitCase{"20: the limit before that step", 20, 10, {"T 0", "E 20 120 ;"}},
        LimitCase{"30: vehicle step, limit", 30, 30, {"T 0", "E 30 130 ;"}},
        LimitCase{"50: vehicle step, poll, limit", 50, 50, {"T 0", "E 50 150 ;"}},
        LimitCase{"60: Martian step, limit", 60, 50, {"T 0", "E 60 160 ;"}},
        LimitCase{"100: vehicle step, telemetry, limit", 100, 100,
                  {"T 0", "T 100", "E 100 200 ;"}},
        LimitCase{"0: limit before the first telemetry", 0, 0, {"E 0 100 ;"}},
        LimitCase{"negative", -500, 0, {"E ~500 ~400 ;"}}));

TEST_F(GameTest, ScoreLineForNegativeScore) {
  state_.world.timeLimit = -500 * ms;
  start();
  testing::internal::CaptureStdout();
  runAt(6'000 * ms);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Round 1: time limit exceeded; score = ~400\n");
}

World homeWorld() {
  World world = stillWorld(60'000 * ms);
  world.runs[0].vehicle.pos = {1.0, 0.0};
  world.runs.push_back(world.runs[0]);
  return world;
}

class HitTest : public GameTest {
 protected:
  HitTest() : GameTest(homeWorld()) {}
};

TEST_F(HitTest, HitEndsRunAndQueuesOnlyTheNextRound) {
  start();
  state_.displayMode = TextTrace{};
  testing::internal::CaptureStdout();
  runAt(6'000 * ms);
  runAt(6'010 * ms);
  EXPECT_TRUE(state_.runOver);
  EXPECT_EQ(heads(), (std::vector<std::string>{"T 0", "S 10 ;", "E 10 10 ;"}));
  // Only the next round start, 1 s after the run end: the step that ended the run
  // did not put itself back.
  ASSERT_FALSE(queue_.isEmpty());
  EXPECT_TRUE(std::holds_alternative<NextRound>(queue_.firstEntry().event));
  EXPECT_EQ(queue_.firstEntry().time, 7'010 * ms);
  // Two calls inside the one-second pause: with the run over, no step may move lastStepTime on
  // from 6'010.
  clock_.now = 6'012 * ms;
  runDueEvents(state_, queue_, clock_);
  runAt(6'020 * ms);
  EXPECT_EQ(state_.lastStepTime, 6'010 * ms);
  ASSERT_FALSE(queue_.isEmpty());
  EXPECT_TRUE(std::holds_alternative<NextRound>(queue_.firstEntry().event));
  EXPECT_EQ(queue_.firstEntry().time, 7'010 * ms);
  runAt(7'010 * ms);
  EXPECT_EQ(state_.roundCounter, 2);
  EXPECT_FALSE(state_.runOver);
  EXPECT_EQ(t0(), 7'010 * ms);
  runAt(7'020 * ms);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "starting round\nRound 1: reached home; score = 10\n"
            "starting round\nRound 2: reached home; score = 10\n");
  EXPECT_EQ(heads(), (std::vector<std::string>{"T 0", "S 10 ;", "E 10 10 ;"}));
  ASSERT_EQ(state_.results.size(), 2u);
  EXPECT_EQ(state_.results[1].outcome, RunOutcome::ReachedHome);
  // Last run, window mode: nothing is left.
  EXPECT_TRUE(queue_.isEmpty());
}

World wanderWorld() {
  World world = stillWorld(60'000 * ms);
  MartianSpec martian;
  martian.view = 10.0;
  martian.behaviour = "wander";
  martian.pose.pos = {-30.0, 0.0};
  martian.pose.dirVec = {1.0, 0.0};
  world.runs[0].martians = {martian};
  return world;
}

class WanderTest : public GameTest {
 protected:
  WanderTest() : GameTest(wanderWorld()) {}
  double wanderAngle() const {
    return std::get<WanderState>(state_.world.martians.at(0)->behaviourState).wanderAngle;
  }
};

// The Martian steps draw from the random source the state was handed, two draws
// per wandering Martian and step, in step order: (0, 0) turns by -2 degrees,
// (2^29, 0) by none.
TEST_F(WanderTest, MartianStepsDrawFromTheHandedSource) {
  FixedRandomSource scripted({0, 0, 1u << 29, 0});
  state_.randomSource = &scripted;
  start();
  runAt(6'000 * ms);
  EXPECT_EQ(scripted.taken(), 0u);
  runAt(6'010 * ms);
  EXPECT_EQ(scripted.taken(), 2u);
  EXPECT_EQ(wanderAngle(), -2.0);
  runAt(6'059 * ms);
  EXPECT_EQ(scripted.taken(), 2u);
  runAt(6'060 * ms);
  EXPECT_EQ(scripted.taken(), 4u);
  EXPECT_EQ(wanderAngle(), -2.0);
}

World wallWorld() {
  World world = stillWorld(60'000 * ms);
  // At speed 1 a 10 ms step covers about 0.01, taking the centre from 49.4999 to about 49.51. The
  // wall at 50 is met all the same, with the centre still about half a unit short of it.
  world.runs[0].vehicle = Pose{1.0, 0.0, 0.0, {49.4999, 0.0}, {1.0, 0.0}};
  return world;
}

class BounceTest : public GameTest {
 protected:
  BounceTest() : GameTest(wallWorld()) {}
};

TEST_F(BounceTest, BounceIsFollowedAtOnceByTelemetryOfTheSameTime) {
  start();
  runAt(6'000 * ms);
  runAt(6'010 * ms);
  // "T 10" is off the 100 ms grid: the bounce brings a telemetry message of its own, and the run
  // goes on.
  EXPECT_EQ(heads(), (std::vector<std::string>{"T 0", "B 10 ;", "T 10"}));
  EXPECT_FALSE(state_.runOver);
  EXPECT_EQ(queue_.firstEntry().time, 6'020 * ms);
}

TEST_F(GameTest, CommandsTakeEffectAtThePoll) {
  start();
  runAt(6'000 * ms);
  sendClient("a;l;");
  runAt(6'049 * ms);
  EXPECT_EQ(state_.world.control, idleControl);
  runAt(6'050 * ms);
  EXPECT_EQ(state_.world.control, (ControlState{1, 1}));
}

TEST_F(GameTest, CommandsBeforeTheRoundAreDropped) {
  start();
  sendClient("a;a;L;");
  // This one call runs the round start and the first poll. Idle control after that poll means the
  // round start threw away the waiting bytes, so commands sent in the pause cannot steer the next
  // run.
  runAt(6'050 * ms);
  EXPECT_EQ(state_.world.control, idleControl);
}

TEST_F(GameTest, MartiansMoveByTheMartianParameters) {
  // Martians without acceleration, so without drag, unlike the rover: a pursuer
  // heading straight for the still rover keeps its speed exactly.
  state_.world.martianParams.accel = 0.0;
  MartianSpec pursuer;
  pursuer.behaviour = "pursue";
  pursuer.view = 30.0;
  pursuer.pose = Pose{2.0, 0.0, 0.0, {20.0, 0.0}, {1.0, 0.0}};
  state_.world.runs[0].martians = {pursuer};
  start();
  for (SimTime t = 0; t <= 100; t += 10) runAt(6'000 * ms + t * ms);
  const std::vector<std::string> messages = received();
  ASSERT_EQ(messages.size(), 2u);
  // At speed 2 for 0.1 s the pursuer goes from x = 20 to 20.2.
  EXPECT_EQ(messages[1], "T 100 -- 30.000 0.000 180.0 0.000 m 20.200 0.000 0.0 2.000 ;");
}

TEST_F(GameTest, UnknownBehaviourFailsTheRoundStart) {
  MartianSpec martianSpec;
  martianSpec.behaviour = "Wander";
  state_.world.runs[0].martians = {martianSpec};
  start();
  state_.displayMode = TextTrace{};
  testing::internal::CaptureStdout();
  // Behaviour names are case-sensitive. The failure comes before the trace line and the first
  // telemetry, and the round's entry is already off the queue, so the start is not tried again.
  expectFailure([&] { runAt(6'000 * ms); }, "unknown AI behavior \"Wander\"");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(received().empty());
  EXPECT_TRUE(queue_.isEmpty());
}

TEST_F(GameTest, WindowHookSeesTheRoundsTrackedObjects) {
  start();
  std::size_t seen = 0;
  state_.displayMode = GlDisplay{[&](const std::vector<TrackedObject>& tracked) {
    seen = tracked.size();
    // Compares addresses: the hook gets the state's own list, not a copy. Its single entry is the
    // home base, since this run has no Martians.
    EXPECT_EQ(&tracked, &state_.world.trackedObjects);
  }};
  runAt(6'000 * ms);
  EXPECT_EQ(seen, 1u);
}

TEST_F(GameTest, LastRunWithoutWindowClosesAndExits) {
  // EXPECT_EXIT runs the block in a child process, so the exit does not end the test program. If
  // the last run did not exit, the loop would finish and the check would fail.
  EXPECT_EXIT(
      {
        state_.world.timeLimit = 200 * ms;
        start(true);
        for (SimTime t = 0; t <= 200; t += 10) runAt(6'000 * ms + t * ms);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
