#pragma once
// The entry points of viewer.h on any set of GL calls, so tests can record them.
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim_time.h"
#include "platform/constants.h"

class Clock;
class EventQueue;
class GlCalls;
struct ServerState;

void startWindowSystemWith(GlCalls& gl, std::string_view programName,
                           const std::vector<std::string>& arguments);

void setUpWindowWith(GlCalls& gl, ServerState& state, const std::string& mapFile);

/// Never returns: what gl.mainLoop() throws passes on, and a return of that loop ends
/// the process with "uncaught exception: Fail", status 1.
[[noreturn]] void runWindowLoopWith(GlCalls& gl, ServerState& state, EventQueue& queue,
                                    Clock& clock, SimTime period = redisplayPeriod);
