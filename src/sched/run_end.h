#pragma once
// Run end: the score, the result line, the end-of-run message, then the next round or the exit.
#include <string_view>

#include "net/send_buffer.h"
#include "physics/run_outcome.h"
#include "platform/sim_time.h"
#include "sched/server_state.h"

/// "killed by Martian", "crashed into crater", "time limit exceeded", "reached home".
std::string_view outcomeText(RunOutcome outcome);

/// Elapsed for home; otherwise 2 × timeLimit − elapsed + the outcome's penalty
/// (the time limit's own end passes elapsed = timeLimit). Overflow raises, which the
/// decoded time limit's room rules out in a game.
SimTime runScore(RunOutcome outcome, SimTime elapsed, SimTime timeLimit);

/// Writes "Round N: <outcome>; score = S\n" to stdout, flushed, keeps the RunResult
/// and returns `score` unchanged.
SimTime reportRunResult(ServerState& state, SimTime score, RunOutcome outcome);

/// "E <elapsed> <score> ;" in whole milliseconds, then everything buffered is sent.
void sendEndMessage(SendBuffer& buffer, SimTime elapsed, SimTime score);

/// The next round 1 s after a fresh clock reading while runs remain; after the last
/// run, an empty queue with a window, or both sockets closed and exit 0 without one.
void scheduleNextRound(ServerState& state);

/// The end-of-run message, then scheduleNextRound.
void endRun(ServerState& state, SimTime elapsed, SimTime score);

/// Every run end, after a hit's event letter: the score, the result line, then endRun.
void finishRun(ServerState& state, RunOutcome outcome, SimTime elapsed);
