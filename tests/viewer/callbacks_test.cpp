#include "viewer/callbacks.h"

#include <gtest/gtest.h>
#include <fcntl.h>

#include <cerrno>

#include "platform/errors.h"
#include "recording_gl.h"
#include "sched/event_queue.h"
#include "test_state.h"

namespace {

constexpr SimTime ms = 1'000'000;

class ThrowingClock final : public Clock {
 public:
  SimTime currentTime() override { throw Failure("clock broke"); }
  void sleepFor(SimTime) override {}
};

class IdleTest : public testing::Test {
 protected:
  IdleTest() : state_(makeState(sockets_, smallWorld())) {}
  bool idleAt(SimTime t) {
    clock_.now = t;
    gl_.calls.clear();
    handleIdle(gl_, idle_);
    return gl_.names() == std::vector<std::string>{"glutPostRedisplay"};
  }
  SocketPair sockets_;
  std::unique_ptr<ServerState> state_;
  RecordingGl gl_;
  EventQueue queue_;
  FakeClock clock_;
  IdleState idle_{100 * ms, state_.get(), &queue_, 1'000 * ms, &clock_};
};

TEST_F(IdleTest, RedrawOnlyWhenMoreThanThePeriodHasPassed) {
  EXPECT_FALSE(idleAt(1'100 * ms)) << "exactly 100 ms";
  EXPECT_EQ(idle_.lastRedisplay, 1'000 * ms);
  EXPECT_TRUE(idleAt(1'100 * ms + 1));
  EXPECT_EQ(idle_.lastRedisplay, 1'100 * ms + 1);
  EXPECT_FALSE(idleAt(1'150 * ms));
}

// A clock that jumps while the events run: the redraw keeps the reading taken before them.
class JumpingClock final : public Clock {
 public:
  std::vector<SimTime> readings;
  SimTime currentTime() override {
    const SimTime t = readings.front();
    if (readings.size() > 1) readings.erase(readings.begin());
    return t;
  }
  void sleepFor(SimTime) override {}
};

TEST_F(IdleTest, RedrawDecisionRestsOnTheReadingBeforeTheEvents) {
  JumpingClock clock;
  clock.readings = {1'050 * ms, 5'000 * ms};
  idle_.clock = &clock;
  handleIdle(gl_, idle_);
  EXPECT_TRUE(gl_.calls.empty()) << "50 ms before the events, however long they took";
  EXPECT_EQ(idle_.lastRedisplay, 1'000 * ms);
  clock.readings = {1'200 * ms, 9'000 * ms};
  handleIdle(gl_, idle_);
  EXPECT_EQ(idle_.lastRedisplay, 1'200 * ms);
}

TEST(KeyTest, KeysOtherThanLowerCaseQRedrawAndVisibilityOneRedraws) {
  RecordingGl gl;
  Connection connection{-1, -1};
  FakeClock clock;
  const KeyState keys{&connection, &clock};
  for (unsigned char key : {'Q', '1', ' ', '\0'}) handleKey(gl, keys, key);
  handleVisibility(gl, 0);
  handleVisibility(gl, 1);
  EXPECT_EQ(gl.calls.size(), 5U);
}

int openFd() { return open("/dev/null", O_RDONLY); }

void pressQ() {
  Connection connection{openFd(), openFd()};
  RecordingGl gl;
  FakeClock clock;
  try {
    handleKey(gl, KeyState{&connection, &clock}, 'q');
  } catch (...) {
  }
  std::_Exit(3);  // q must not return
}

void closeWindow() {
  Connection connection{openFd(), openFd()};
  FakeClock clock;
  try {
    handleWindowClose(KeyState{&connection, &clock});
  } catch (...) {
  }
  std::_Exit(3);
}

TEST(KeyDeathTest, QAndTheWindowManagersCloseExitZero) {
  EXPECT_EXIT(pressQ(), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(closeWindow(), testing::ExitedWithCode(0), "");
}

TEST(CallbackErrorTest, TextNamesTheFailure) {
  const struct {
    std::exception_ptr error;
    const char* text;
  } rows[] = {
      {std::make_exception_ptr(Failure("genList error")), "Fail: genList error"},
      {std::make_exception_ptr(SysErr("Bad file descriptor", EBADF)),
       "SysErr: Bad file descriptor [badf]"},
      {std::make_exception_ptr(SysErr("no number", 0)), "SysErr: no number"},
      {std::make_exception_ptr(Error(ErrorKind::Overflow)), "Overflow"},
      {std::make_exception_ptr(std::bad_alloc()), "NoMemory"},
  };
  for (const auto& row : rows) EXPECT_EQ(callbackErrorText(row.error), row.text);
}

TEST(CallbackErrorDeathTest, ErrorInTheIdleCallbackIsReportedWithStatusOne) {
  SocketPair sockets;
  auto state = makeState(sockets, smallWorld());
  EventQueue queue;
  ThrowingClock clock;
  RecordingGl gl;
  windowCallbacks::useGlCalls(gl);
  windowCallbacks::installIdleState(IdleState{100 * ms, state.get(), &queue, 0, &clock});
  EXPECT_EXIT(windowCallbacks::idle(), testing::ExitedWithCode(1),
              "^GLUT callback raised Fail\nunhandled exception: Fail: clock broke\n$");
}

}  // namespace
