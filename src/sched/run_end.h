#pragma once
// Run end: the score, the result line, the end-of-run message, then the next round or the exit.
#include <string_view>

#include "physics/run_outcome.h"
#include "platform/sim_time.h"
#include "sched/server_state.h"

/// "killed by Martian", "crashed into crater", "time limit exceeded", "reached home".
std::string_view outcomeText(RunOutcome outcome);

/// Elapsed for home; otherwise 2 × timeLimit − elapsed + the outcome's penalty
/// (the time limit's own end passes elapsed = timeLimit). Overflow raises, which the
/// decoded time limit's room rules out in a game.
SimTime runScore(RunOutcome outcome, SimTime elapsed, SimTime timeLimit);

/// Every run end, after a hit's event letter: marks the run over; writes
/// "Round N: <outcome>; score = S\n" to stdout, flushed, and keeps the RunResult; sends
/// "E <elapsed> <score> ;"; then queues the next round 1 s after a fresh clock reading
/// while runs remain, and after the last run leaves the queue empty with a window, or
/// closes both sockets and exits 0 without one.
void finishRun(ServerState& state, RunOutcome outcome, SimTime elapsed);
