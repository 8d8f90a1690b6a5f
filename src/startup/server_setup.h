#pragma once
// The records shared for the whole game, and the hand-off to the game's loop.
#include "mapfile/world.h"

class Clock;
class EventQueue;

/// Builds the ServerState on the two sockets, switches the exit summary on, then
/// starts the game and runs it to the end of the process.
[[noreturn]] void setUpServerState(World world, int clientSocket, int listenSocket,
                                   bool windowMode, EventQueue& queue, Clock& clock);
