/*
 * Checks how the windowless loop waits between events, and how it ends when there are none.
 * pacingSleep gets the due time and the current time and returns a sleep in microseconds, or
 * nothing when the loop should poll instead. runHeadless is given an empty queue and a fake clock
 * that reports any sleep as a failure.
 */
#include "startup/headless.h"

#include <gtest/gtest.h>

#include <optional>
#include <variant>

#include "platform/errors.h"
#include "sched/event_queue.h"
#include "sched/server_state.h"
#include "fake_clock.h"

namespace {

TEST(PacingSleep, PollsWithinTheThresholdAndSleepsTheWholeRemainder) {
  // A large base shows that only the difference counts. SimTime is in nanoseconds: 5'000'999 ahead
  // divides down to 5000 microseconds, while 5'000'000 or less means no sleep.
  constexpr SimTime now = 1'000'000'000'000;
  struct Case {
    const char* description;
    SimTime remaining;
    std::optional<std::int32_t> sleep;
  } cases[] = {
      {"overdue", -milliseconds(30), std::nullopt},
      {"due now", 0, std::nullopt},
      {"just ahead", 1, std::nullopt},
      {"exactly the threshold", 5'000'000, std::nullopt},
      {"just past the threshold", 5'000'001, 5000},
      {"truncated to whole microseconds", 5'000'999, 5000},
      {"next round", milliseconds(1000), 1'000'000},
      {"largest count", 2'147'483'647'999, 2'147'483'647},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pacingSleep(now + c.remaining, now), c.sleep) << c.description;
  }
}

TEST(PacingSleep, CountBeyond32BitsIsOverflow) {
  try {
    // Divided by 1000 this is 2'147'483'648, one more than a signed 32-bit count holds.
    pacingSleep(2'147'483'648'000, 0);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Overflow);
  }
}

TEST(RunHeadless, SetsTheTextTraceThenFailsOnAnEmptyQueue) {
  ServerState state{.world = {},
                    .runStart = 0,
                    .displayMode = std::monostate{},
                    .connection = {},
                    .results = {},
                    .runOver = false,
                    .roundCounter = 0,
                    .sendBuffer = SendBuffer(-1),
                    .lastStepTime = 0,
                    .commandReader = CommandReader(-1),
                    .runState = std::nullopt};
  EventQueue queue;
  FakeClock clock;
  clock.now = 0;
  clock.onSleep = [] { ADD_FAILURE() << "slept"; };
  try {
    runHeadless(state, queue, clock);
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Option);
  }
  EXPECT_TRUE(std::holds_alternative<TextTrace>(state.displayMode));
}

}  // namespace
