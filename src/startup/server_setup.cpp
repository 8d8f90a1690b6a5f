/*
 * Builds the ServerState that the rest of the process works on, then passes it by reference to one
 * of two loops. In window mode the window and its viewer state are set up first, because the loop
 * registers callbacks that read them. Without it, the game is started here and run headless.
 */
#include "startup/server_setup.h"

#include <utility>

#include "platform/process.h"
#include "sched/game.h"
#include "sched/server_state.h"
#include "startup/headless.h"
#include "viewer/viewer.h"

void setUpServerState(World world, int clientSocket, int listenSocket,
                      const CommandLineOptions& options, EventQueue& queue, Clock& clock,
                      RandomSource& randomSource) {
  // Lives in this frame, which never returns: the scheduler keeps references into it.
  ServerState state = underSocketErrorReport([&] {
    return ServerState{
        .world = std::move(world),
        .runStart = 0,
        .displayMode = std::monostate{},
        .connection = Connection{.listenFd = listenSocket, .clientFd = clientSocket},
        .results = {},
        .runOver = false,
        .roundCounter = 0,
        .sendBuffer = SendBuffer(clientSocket),
        .lastStepTime = 0,
        .commandReader = CommandReader(clientSocket),
        .runState = std::nullopt,
        .randomSource = &randomSource,
    };
  });
  underSocketErrorReport(enableExitSummary);
  if (options.windowMode) {
    setUpWindow(state, options.mapFile);
    runWindowLoop(state, queue, clock);
  }
  // The window path does not need this call, as runWindowLoop calls startGame itself, with false
  // for the flag.
  startGame(state, true, queue, clock);
  runHeadless(state, queue, clock);
}
