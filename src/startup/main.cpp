// The server's entry point: command line, map, socket and client, then the game.
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mapfile/map_loader.h"
#include "martians/behaviours.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "sched/event_queue.h"
#include "startup/command_line.h"
#include "startup/listening.h"
#include "startup/server_setup.h"
#include "viewer/viewer.h"

namespace {

[[noreturn]] void serve(const char* programName, const std::vector<std::string>& words) {
  // Made before the command line is read, so they exist in every mode.
  SeededRandomSource randomSource;
  EventQueue queue;
  MonotonicClock clock;

  const std::optional<CommandLineOptions> options = parseCommandLine(words);
  if (!options) {
    writeStderr(usageText);
    exitProcess(1);
  }
  if (options->windowMode) startWindowSystem(programName, words);

  // The map is read and closed before any socket exists, so a bad map is
  // reported ahead of a busy port.
  World world = loadMap(options->mapFile);

  // The socket-error report is in force from here until the hand-off to the game.
  const int listenSocket =
      underSocketErrorReport([&] { return openListeningSocket(options->port); });
  const int clientSocket =
      underSocketErrorReport([&] { return acceptClient(listenSocket, options->port); });
  setUpServerState(std::move(world), clientSocket, listenSocket, *options, queue, clock,
                   randomSource);
}

}  // namespace

int main(int argc, char** argv) {
  setUpProcess();
  try {
    // A process may be started with no argument at all, not even its name.
    const int first = argc > 0 ? 1 : 0;
    serve(argc > 0 ? argv[0] : "", std::vector<std::string>(argv + first, argv + argc));
  } catch (...) {
    handleUncaughtException(std::current_exception());
  }
}
