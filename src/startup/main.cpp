// The server's entry point: command line, map, socket and client, then the game.
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "mapfile/map_loader.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "sched/event_queue.h"
#include "startup/command_line.h"
#include "startup/listening.h"
#include "startup/not_built.h"
#include "startup/server_setup.h"

namespace {

[[noreturn]] void serve(const std::vector<std::string>& words) {
  EventQueue queue;
  MonotonicClock clock;

  const std::optional<CommandLineOptions> options = parseCommandLine(words);
  if (!options) {
    writeStderr(usageText);
    exitProcess(1);
  }
  if (options->windowMode) stopAtUnbuiltStep("window mode (-v)");

  // The map is read and closed before any socket exists, so a bad map is
  // reported ahead of a busy port.
  World world = loadMap(options->mapFile);

  int listenSocket = -1;
  int clientSocket = -1;
  try {
    listenSocket = openListeningSocket(options->port);
    clientSocket = acceptClient(listenSocket, options->port);
  } catch (const SysErr& error) {
    reportSocketError(error);
  }
  setUpServerState(std::move(world), clientSocket, listenSocket, options->windowMode, queue,
                   clock);
}

}  // namespace

int main(int argc, char** argv) {
  setUpProcess();
  try {
    serve(std::vector<std::string>(argv + 1, argv + argc));
  } catch (...) {
    handleUncaughtException(std::current_exception());
  }
}
