/*
 * Drives the window callbacks by hand and checks their redraws, sleeps, exit statuses and error
 * texts. Most of the idle tests share a fixture in which a recording GL, an event queue and a
 * simulated clock stand around one IdleState, so a call's effect shows in the recorded GL calls,
 * in lastRedisplay and in how far the clock moved. Callbacks that end the process run as death
 * tests.
 */
#include "viewer/callbacks.h"

#include <gtest/gtest.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sstream>
#include <string>

#include "platform/errors.h"
#include "recording_gl.h"
#include "sched/event_queue.h"
#include "sched/game.h"
#include "test_state.h"
#include "millis.h"

namespace {

// Readings that jump while the events run: each reading is the next of `readings`, the
// last one repeating.
void readInTurn(FakeClock& clock, std::vector<SimTime> readings) {
  // The lambda owns the list and consumes it, hence mutable. The list must not be empty, because
  // front() is taken before the size is looked at. While this hook is set, sleeping still moves
  // clock.now but no longer changes what is read, so a test can tell a sleep from a jump in the
  // readings.
  clock.onRead = [readings = std::move(readings)]() mutable {
    const SimTime t = readings.front();
    if (readings.size() > 1) readings.erase(readings.begin());
    return t;
  };
}

class IdleTest : public testing::Test {
 protected:
  IdleTest() : state_(makeState(sockets_, smallWorld())) {}
  // Runs one idle call at time t and tells whether a single redraw request was all it recorded.
  // The old calls are cleared first so that the answer covers this call alone. The call may also
  // sleep, so clock_.now can be later than t afterwards.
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
  // The period is 100 ms and the last redraw was at 1,000 ms. This member comes last because it
  // holds pointers to the ones above, and state_ must already be built when state_.get() is taken.
  IdleState idle_{100 * ms, state_.get(), &queue_, 1'000 * ms, &clock_};
};

TEST_F(IdleTest, RedrawOnlyWhenMoreThanThePeriodHasPassed) {
  EXPECT_FALSE(idleAt(1'100 * ms)) << "exactly 100 ms";
  EXPECT_EQ(idle_.lastRedisplay, 1'000 * ms);
  EXPECT_TRUE(idleAt(1'100 * ms + 1));
  EXPECT_EQ(idle_.lastRedisplay, 1'100 * ms + 1);
  // The redraw above restarted the period, so this reading is just under 50 ms into the new one,
  // although it is 150 ms after the first.
  EXPECT_FALSE(idleAt(1'150 * ms));
}

// The clock jumps while the events run: the redraw keeps the reading taken before them.
TEST_F(IdleTest, RedrawDecisionRestsOnTheReadingBeforeTheEvents) {
  // Against a last redraw at 1,000 ms, the first reading gives 50 ms and no redraw, while the
  // second would give 4,000 ms and one. In the next pair both readings call for a redraw, and
  // lastRedisplay shows which of them was used.
  readInTurn(clock_, {1'050 * ms, 5'000 * ms});
  handleIdle(gl_, idle_);
  EXPECT_TRUE(gl_.calls.empty()) << "50 ms before the events, however long they took";
  EXPECT_EQ(idle_.lastRedisplay, 1'000 * ms);
  readInTurn(clock_, {1'200 * ms, 9'000 * ms});
  handleIdle(gl_, idle_);
  EXPECT_EQ(idle_.lastRedisplay, 1'200 * ms);
}

TEST_F(IdleTest, SleepsUntilTheNextEntryTheNextRedrawOrTheCap) {
  // The last redraw is at 1,000 ms in each row, so the next is due at 1,100 ms and 1 ns, and the
  // cap is 5 ms after now. From 1,098 ms the cap would be 1,103 ms and the entry 1,110 ms, so the
  // redraw wins. In the last row the call itself redraws, which puts the next one near 1,200 ms
  // and leaves the cap to decide.
  const struct {
    const char* what;
    SimTime now;
    std::optional<SimTime> entry;  // the first queue entry's time, if any
    SimTime wake;                  // the clock once the call has returned
  } rows[] = {
      {"entry before the redraw and the cap", 1'050 * ms, 1'052 * ms, 1'052 * ms},
      {"entry one nanosecond on", 1'050 * ms, 1'050 * ms + 1, 1'050 * ms + 1},
      {"redraw first: strictly more than the period", 1'098 * ms, 1'110 * ms, 1'100 * ms + 1},
      {"cap first", 1'050 * ms, 1'200 * ms, 1'055 * ms},
      {"empty queue: the cap", 1'050 * ms, std::nullopt, 1'055 * ms},
      {"a redraw just asked for moves the next one on", 1'100 * ms + 1, std::nullopt,
       1'105 * ms + 1},
  };
  for (const auto& row : rows) {
    // A row leaves its entry in the queue and may move lastRedisplay, so both are set afresh
    // before the next.
    queue_.clearEvents();
    if (row.entry) queue_.insertEvent({*row.entry, TimeLimit{}});
    idle_.lastRedisplay = 1'000 * ms;
    idleAt(row.now);
    EXPECT_EQ(clock_.now, row.wake) << row.what;
    // An entry is still queued after the call even when the sleep ended exactly at its time: due
    // events run before the sleep, so it is left for the next call.
    EXPECT_EQ(queue_.isEmpty(), !row.entry) << row.what << ": nothing ran";
  }
}

TEST_F(IdleTest, NoSleepWhenAnEntryCameDueWhileTheEventsRan) {
  // The last reading, 1,060 ms, is already past the entry at 1,055 ms, so no time is left to
  // sleep. Only sleepFor can change clock_.now here, which makes an unchanged value the proof.
  readInTurn(clock_, {1'050 * ms, 1'050 * ms, 1'060 * ms});
  const SimTime before = clock_.now;
  queue_.insertEvent({1'055 * ms, TimeLimit{}});
  handleIdle(gl_, idle_);
  EXPECT_EQ(clock_.now, before) << "no sleep";
}

TEST_F(IdleTest, IdleCallsOfAGameWakeOnEveryEntryAndNeverPastOne) {
  startGame(*state_, false, queue_, clock_);
  const SimTime start = clock_.now;
  idle_.lastRedisplay = start;
  int redraws = 0;
  while (clock_.now < start + 2'000 * ms) {
    const SimTime before = clock_.now;
    gl_.calls.clear();
    handleIdle(gl_, idle_);
    redraws += static_cast<int>(gl_.calls.size());
    ASSERT_FALSE(queue_.isEmpty());
    ASSERT_GT(clock_.now, before) << "every call sleeps";
    // The wake time may reach the first entry but not pass it, and may not lie further off than
    // the cap. The queue must be known to hold an entry before firstEntry() is asked.
    ASSERT_LE(clock_.now, std::min(queue_.firstEntry().time, before + idleSleepCap));
  }
  // Each redraw comes 1 ns later than a round 100 ms: the 19th at 1,900 ms and 19 ns, while the
  // 20th would fall at 2,000 ms and 20 ns, after the loop has ended.
  EXPECT_EQ(redraws, 19) << "one redraw each 100 ms and a nanosecond";
  // The round began 1 s in: its telemetry carries the same times as without a window.
  char bytes[4096];
  const ssize_t count = read(sockets_.fds[1], bytes, sizeof bytes);
  ASSERT_GT(count, 0);
  std::string times;
  std::istringstream messages(std::string(bytes, static_cast<std::size_t>(count)));
  for (std::string message; std::getline(messages, message, ';');) {
    // The count passed to substr keeps the space after the number: in "T 100 ..." the second space
    // is at 5, so 4 characters from 2 give "100 ".
    if (message.rfind("T ", 0) == 0) times += message.substr(2, message.find(' ', 2) - 1);
  }
  EXPECT_EQ(times, "0 100 200 300 400 500 600 700 800 900 ");
}

TEST(KeyTest, KeysOtherThanLowerCaseQRedrawAndVisibilityOneRedraws) {
  RecordingGl gl;
  Connection connection{-1, -1};
  FakeClock clock;
  const KeyState keys{&connection, &clock};
  for (unsigned char key : {'Q', '1', ' ', '\0'}) handleKey(gl, keys, key);
  handleVisibility(gl, 0);
  handleVisibility(gl, 1);
  // Four keys and visibility 1 make five calls; visibility 0 adds none.
  EXPECT_EQ(gl.calls.size(), 5U);
}

TEST(VisibilityTest, RedrawOnlyWhenTheWindowBecomesVisible) {
  const struct {
    int visibility;
    std::vector<std::string> calls;
  } rows[] = {
      {glcall::visible, {"glutPostRedisplay"}},
      {0, {}},
  };
  for (const auto& row : rows) {
    RecordingGl gl;
    handleVisibility(gl, row.visibility);
    EXPECT_EQ(gl.names(), row.calls) << "visibility state " << row.visibility;
  }
}

int openFd() { return open("/dev/null", O_RDONLY); }

void pressQ() {
  Connection connection{openFd(), openFd()};
  RecordingGl gl;
  FakeClock clock;
  // Exceptions are swallowed so that a throw, like a plain return, ends in status 3 and fails the
  // test that expects 0.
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
  // The statement runs in a child process, so its exit does not end the test run; the empty
  // pattern accepts whatever is on stderr.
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
  FakeClock clock;
  clock.onRead = []() -> SimTime { throw Failure("clock broke"); };
  RecordingGl gl;
  // idle() takes no arguments, so the GL calls and the idle state must be installed before it
  // runs.
  windowCallbacks::useGlCalls(gl);
  windowCallbacks::installIdleState(IdleState{100 * ms, state.get(), &queue, 0, &clock});
  EXPECT_EXIT(windowCallbacks::idle(), testing::ExitedWithCode(1),
              "^GLUT callback raised Fail\nunhandled exception: Fail: clock broke\n$");
}

}  // namespace
