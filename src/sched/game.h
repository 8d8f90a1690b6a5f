#pragma once
// Game start and the event loop: the scheduler's surface for the start-up and the viewer.
#include "platform/sim_time.h"
#include "sched/event_queue.h"
#include "sched/server_state.h"

/// Sends the initialisation message, stores the RunState and queues the first
/// round start nextRunDelay after the clock reading that follows the send.
/// `exitWhenDone`: true without -v. `state`, `queue` and `clock` must outlive the game.
void startGame(ServerState& state, bool exitWhenDone, EventQueue& queue, Clock& clock);

/// Reads the clock once and runs every entry due by that reading, entries that
/// handlers insert meanwhile included. Catches nothing; may end the process
/// (after the last run without a window).
void runDueEvents(ServerState& state, EventQueue& queue, Clock& clock);
