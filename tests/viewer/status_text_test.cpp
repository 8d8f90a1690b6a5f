/*
 * Checks the text lines that report finished runs and the run in progress. Tables of inputs go
 * through statusLines, and the returned lines are compared as whole strings, so numbering, wording
 * and rounding are checked together. Times are SimTime values scaled by ms, and a separate case
 * drives the run number past its limit.
 */
#include "viewer/status_text.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/errors.h"
#include "millis.h"

namespace {

TEST(StatusTextTest, LinesFollowTheResultsAndTheRunInProgress) {
  // A row with fewer results than runCount ends with a progress line timed as lastStepTime -
  // runStart: 12'340 ms gives 12.3 sec. When the results reach runCount, that line is absent.
  // Scores are whole milliseconds, rounded down: 45'678'999'999 gives 45678, and 999'999 gives 0.
  const struct {
    const char* description;
    std::vector<RunResult> results;
    SimTime runStart, lastStepTime;
    std::int32_t runCount;
    std::vector<std::string> lines;
  } rows[] = {
      {"before the first round", {}, 0, 0, 1, {"Run 1: 0.0 sec"}},
      {"during run 2", {{RunOutcome::ReachedHome, 45'678 * ms}}, 7'000 * ms,
       7'000 * ms + 1234 * 10 * ms, 3,
       {"Run 1: reached home; score = 45678", "Run 2: 12.3 sec"}},
      {"between runs: the next number with the last run's time",
       {{RunOutcome::CrashedIntoCrater, 999'999}}, 1'000 * ms, 1'150 * ms, 2,
       {"Run 1: crashed into crater; score = 0", "Run 2: 0.1 sec"}},
      {"two results share one number sequence with the third run",
       {{RunOutcome::KilledByMartian, 60'100 * ms}, {RunOutcome::TimeLimitExceeded, 45'678'999'999}},
       0, 250 * ms, 3,
       {"Run 1: killed by Martian; score = 60100", "Run 2: time limit exceeded; score = 45678",
        "Run 3: 0.2 sec"}},
      {"after the last run: no line in progress",
       {{RunOutcome::ReachedHome, 1 * ms}, {RunOutcome::ReachedHome, 2 * ms}}, 0, 5 * ms, 2,
       {"Run 1: reached home; score = 1", "Run 2: reached home; score = 2"}},
      {"an unknown outcome code reads as a kill", {{static_cast<RunOutcome>(7), 0}}, 0, 0, 1,
       {"Run 1: killed by Martian; score = 0"}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(statusLines(row.results, 1, row.runStart, row.lastStepTime, row.runCount),
              row.lines)
        << row.description;
  }
}

TEST(StatusTextTest, SecondsAreRoundedToOneDecimalTiesToEven) {
  // Of the three halfway rows only 0.25 is exact in binary, so it is a true tie and goes to the
  // even digit, 0.2. The double nearest 0.05 lies slightly above it and the one nearest 0.15
  // slightly below, so both print 0.1.
  const struct {
    SimTime elapsed;
    const char* text;
  } rows[] = {
      {0, "Run 1: 0.0 sec"},
      {50 * ms, "Run 1: 0.1 sec"},
      {150 * ms, "Run 1: 0.1 sec"},
      {250 * ms, "Run 1: 0.2 sec"},
      {12'340 * ms, "Run 1: 12.3 sec"},
      {59'990 * ms, "Run 1: 60.0 sec"},
      {125'000 * ms, "Run 1: 125.0 sec"},
  };
  for (const auto& row : rows) {
    // A start other than zero shows that the text depends on the difference, not on the absolute
    // time.
    const SimTime start = 3'000 * ms;
    const SimTime last = start + row.elapsed;
    EXPECT_EQ(statusLines({}, 1, start, last, 1), std::vector<std::string>{row.text})
        << row.elapsed;
  }
}

TEST(StatusTextTest, RunNumberOverflowRaises) {
  const std::vector<RunResult> one{{RunOutcome::ReachedHome, 0}};
  try {
    // The first run already has the largest 32-bit number, so counting on past the one result
    // cannot fit. The error is expected even though runCount 1 leaves no progress line to print.
    statusLines(one, std::numeric_limits<std::int32_t>::max(), 0, 0, 1);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::Overflow);
  }
}

}  // namespace
