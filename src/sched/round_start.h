#pragma once
// Round start: the round's cells, Martians, tracked objects, announcement and events.
#include <vector>

#include "mapfile/world.h"
#include "platform/sim_time.h"
#include "sched/event_queue.h"
#include "sched/server_state.h"

/// One Martian per MartianSpec of `run`, in order, each at its MartianSpec's pose with idle
/// controls. An unknown behaviour name fails before anything is returned.
std::vector<MartianRef> buildRoundMartians(const RunSpec& run, const World& world);

/// The Martians in order, then the obstacles in order, each with a new flag cell holding 0.
std::vector<TrackedObject> buildTrackedObjects(const std::vector<MartianRef>& martians,
                                               const StaticObstacles& obstacles);

/// Starts round roundCounter + 1 at `t0` (the NextRound's due time, not the clock).
void startRound(ServerState& state, EventQueue& queue, SimTime t0);

/// Queues the round's telemetry tick, command poll, Martian step, vehicle step and
/// time limit, in this order (the order decides the ties of equal times).
void scheduleRoundEvents(ServerState& state, EventQueue& queue, SimTime t0);
