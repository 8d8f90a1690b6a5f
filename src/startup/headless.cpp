/*
 * Paces the game without a window: each pass looks at the first entry and either runs what is due
 * or sleeps until it is.
 */
#include "startup/headless.h"

#include <limits>

#include "platform/checked_time.h"
#include "platform/constants.h"
#include "platform/errors.h"
#include "sched/event_queue.h"
#include "sched/game.h"
#include "sched/server_state.h"

std::optional<std::int32_t> pacingSleep(SimTime due, SimTime now) {
  const SimTime remaining = subtractTime(due, now);
  if (remaining <= sleepThreshold) return std::nullopt;
  const SimTime micros = remaining / 1000;
  // The limit is 2147483647 microseconds, about 35 minutes.
  if (micros > std::numeric_limits<std::int32_t>::max()) raise(ErrorKind::Overflow);
  return static_cast<std::int32_t>(micros);
}

void runHeadless(ServerState& state, EventQueue& queue, Clock& clock) {
  state.displayMode = TextTrace{};
  for (;;) {
    // An empty queue has no due time to wait for, and firstEntry requires an entry.
    if (queue.isEmpty()) raise(ErrorKind::Option);
    const SimTime due = queue.firstEntry().time;
    const std::optional<std::int32_t> sleep = pacingSleep(due, clock.currentTime());
    if (!sleep) {
      runDueEvents(state, queue, clock);
      continue;
    }
    // The whole remaining time: the next pass then finds the entry due.
    clock.sleepFor(static_cast<SimTime>(*sleep) * 1000);
  }
}
