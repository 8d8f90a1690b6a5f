#pragma once
// The records shared for the whole game, and the hand-off to the game's loop.
#include "mapfile/world.h"
#include "startup/command_line.h"

class Clock;
class EventQueue;
class RandomSource;

/// Builds the ServerState on the two sockets and switches the exit summary on, both
/// under the socket-error report, then hands over to the window or to the headless
/// loop; the process ends there.
[[noreturn]] void setUpServerState(World world, int clientSocket, int listenSocket,
                                   const CommandLineOptions& options, EventQueue& queue,
                                   Clock& clock, RandomSource& randomSource);
