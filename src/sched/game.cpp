#include "sched/game.h"

#include <limits>
#include <optional>

#include "martians/behaviours.h"
#include "net/messages.h"
#include "net/steering_commands.h"
#include "platform/checked_time.h"
#include "platform/constants.h"
#include "platform/errors.h"
#include "sched/round_records.h"
#include "sched/round_start.h"
#include "sched/run_end.h"
#include "sched/vehicle_step_event.h"

namespace {

struct Dispatch {
  ServerState& state;
  EventQueue& queue;
  SimTime due;

  // A periodic case does its work only while the run goes on, then puts itself
  // back at its own due time plus its period, so a late call catches up in order.
  // Work that ended the run has emptied the queue of the run's entries for good, leaving
  // at most the next round start: nothing goes back.
  template <typename Periodic, typename Work>
  void periodic(const Periodic& event, Work work) {
    if (state.runOver) return;
    work();
    if (state.runOver) return;
    queue.insertEvent({addTime(due, event.period), event});
  }

  void operator()(const NextRound&) {
    discardPendingInput(state.commandReader);
    startRound(state, queue, due);
  }

  void operator()(const VehicleStep& event) {
    periodic(event, [&] { runVehicleStep(state, queue, event.round); });
  }

  void operator()(const MartianStep& event) {
    periodic(event, [&] { runMartianStep(state.world, *state.randomSource); });
  }

  void operator()(const TelemetryTick& event) {
    periodic(event, [&] { sendTelemetry(due, event.round->telemetry); });
  }

  void operator()(const CommandPoll& event) {
    periodic(event, [&] { pollCommands(state.commandReader, state.world.control); });
  }

  void operator()(const ExtraTelemetry& event) { sendTelemetry(due, event.round->telemetry); }

  void operator()(const TimeLimit&) {
    finishRun(state, RunOutcome::TimeLimitExceeded, state.world.timeLimit);
  }
};

std::optional<QueueEntry> nextDueEvent(EventQueue& queue, SimTime now) {
  if (queue.isEmpty() || queue.firstEntry().time > now) return std::nullopt;
  return queue.removeMinEvent();
}

}  // namespace

void startGame(ServerState& state, bool exitWhenDone, EventQueue& queue, Clock& clock) {
  World& world = state.world;
  if (world.runs.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    raise(ErrorKind::Overflow);
  }
  auto runCount = static_cast<std::int32_t>(world.runs.size());
  sendInitMessage(world, state.sendBuffer);
  state.runState = RunState{runCount, exitWhenDone, &queue, &clock};
  SimTime now = clock.currentTime();
  queue.insertEvent({addTime(now, nextRunDelay), NextRound{}});
}

void runDueEvents(ServerState& state, EventQueue& queue, Clock& clock) {
  SimTime now = clock.currentTime();
  while (std::optional<QueueEntry> entry = nextDueEvent(queue, now)) {
    std::visit(Dispatch{state, queue, entry->time}, entry->event);
  }
}
