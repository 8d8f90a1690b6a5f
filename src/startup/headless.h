#pragma once
// The main loop without a window: runs due events, sleeping while the next one is far.
#include <cstdint>
#include <optional>

#include "platform/sim_time.h"

class Clock;
class EventQueue;
struct ServerState;

/// One pass's decision for the first entry due at `due` with the clock at `now`:
/// nullopt to run the due events (due within sleepThreshold), else the whole
/// microseconds to sleep. Overflow when that count does not fit 32 bits.
std::optional<std::int32_t> pacingSleep(SimTime due, SimTime now);

/// Sets the text trace, then paces the queue against the clock until the process
/// ends inside it. Option when the queue is found empty.
[[noreturn]] void runHeadless(ServerState& state, EventQueue& queue, Clock& clock);
