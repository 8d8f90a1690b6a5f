/*
 * Ends a run, whether a fatal vehicle step or the time limit caused it. finishRun marks the run
 * over, computes the score, reports it on stdout and to the client, and last decides between
 * another round, an idle queue and the process exit. The decision must come last because it may
 * not return.
 */
#include "sched/run_end.h"

#include <string>

#include "net/messages.h"
#include "net/number_text.h"
#include "net/send_buffer.h"
#include "platform/checked_time.h"
#include "platform/constants.h"
#include "platform/process.h"
#include "platform/text.h"
#include "sched/event_queue.h"

namespace {

void reportRunResult(ServerState& state, RunOutcome outcome, SimTime score) {
  std::string line = "Round " + intText(state.roundCounter) + ": ";
  line += outcomeText(outcome);
  line += "; score = " + millisText(score) + "\n";
  writeStdoutLine(line);
  state.results.push_back({outcome, score});
}

void sendEndMessage(SendBuffer& buffer, SimTime elapsed, SimTime score) {
  appendByte(buffer, 'E');
  appendByte(buffer, ' ');
  writeMillis(buffer, elapsed);
  appendByte(buffer, ' ');
  writeMillis(buffer, score);
  appendByte(buffer, ' ');
  endMessage(buffer);
}

void scheduleNextRound(ServerState& state) {
  // Without a RunState there is no queue or clock to work with, so nothing follows the run.
  if (!state.runState) return;
  const RunState& run = *state.runState;
  // The counter already includes the run that just ended: with 3 runs, another round follows after
  // 1 and 2 but not after 3.
  if (state.roundCounter < run.runCount) {
    // Cleared before the insertion, so the NextRound is the only entry left.
    run.eventQueue->clearEvents();
    SimTime t = addTime(run.clock->currentTime(), nextRunDelay);
    run.eventQueue->insertEvent({t, NextRound{}});
    return;
  }
  if (!run.exitWhenDone) {
    run.eventQueue->clearEvents();
    return;
  }
  closeConnection(state.connection, *run.clock);
  exitProcess(0);
}

}  // namespace

std::string_view outcomeText(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::KilledByMartian: return "killed by Martian";
    case RunOutcome::CrashedIntoCrater: return "crashed into crater";
    case RunOutcome::TimeLimitExceeded: return "time limit exceeded";
    case RunOutcome::ReachedHome: return "reached home";
  }
  // Reached only by a value outside the enumerators.
  raise(ErrorKind::Match);
}

SimTime runScore(RunOutcome outcome, SimTime elapsed, SimTime timeLimit) {
  SimTime penalty = 0;
  switch (outcome) {
    case RunOutcome::ReachedHome: return elapsed;
    case RunOutcome::KilledByMartian: penalty = killPenalty; break;
    case RunOutcome::CrashedIntoCrater: penalty = crashPenalty; break;
    case RunOutcome::TimeLimitExceeded: penalty = timeoutPenalty; break;
  }
  // An earlier failure costs more: with a limit of 30 s, failing at 20 s gives 60 - 20 = 40 s plus
  // the penalty, failing at 30 s gives 30 s plus the penalty.
  SimTime d = addTime(timeLimit, timeLimit);
  d = subtractTime(d, elapsed);
  return addTime(penalty, d);
}

void finishRun(ServerState& state, RunOutcome outcome, SimTime elapsed) {
  // Dispatch::periodic reads this after its work, so the vehicle step that ended the run is not
  // queued again.
  state.runOver = true;
  const SimTime score = runScore(outcome, elapsed, state.world.timeLimit);
  reportRunResult(state, outcome, score);
  sendEndMessage(state.sendBuffer, elapsed, score);
  scheduleNextRound(state);
}
