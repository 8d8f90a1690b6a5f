#pragma once
// The -v window: what start-up calls, in this order, to hand the game to GLUT.
#include <string>
#include <string_view>
#include <vector>

class Clock;
class EventQueue;
struct ServerState;

/// glutInit with fresh copies of the program name and of every argument, released
/// as soon as it returns; before the map file is opened. NoMemory when a copy fails.
void startWindowSystem(std::string_view programName, const std::vector<std::string>& arguments);

/// Creates the 854 x 604 window titled after `mapFile` (as typed), sets the
/// projection and registers the display callback. `state` must never move again.
void setUpWindow(ServerState& state, const std::string& mapFile);

/// Registers the other callbacks, starts the game for the window, then runs GLUT's
/// main loop for good; should that loop return, "uncaught exception: Fail", status 1.
[[noreturn]] void runWindowLoop(ServerState& state, EventQueue& queue, Clock& clock);
