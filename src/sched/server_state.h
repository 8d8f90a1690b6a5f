#pragma once
// The state shared by the start-up, the scheduler and the viewer for the whole game.
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "mapfile/world.h"
#include "net/command_reader.h"
#include "net/connection.h"
#include "net/send_buffer.h"
#include "net/visibility.h"
#include "physics/run_outcome.h"
#include "platform/sim_time.h"

class EventQueue;
class RandomSource;

/// Without a window: each round start writes "starting round\n" to stdout, flushed.
struct TextTrace {};

/// Window mode. The viewer fills the hook; round start calls it right after the
/// round's tracked objects are stored, so the scheduler never sees viewer code.
struct GlDisplay {
  std::function<void(const std::vector<TrackedObject>& trackedObjects)> buildSceneObjects;
};

/// Unset (std::monostate) until the caller of startGame picks a mode.
using DisplayMode = std::variant<std::monostate, TextTrace, GlDisplay>;

struct RunResult {
  RunOutcome outcome;
  SimTime score = 0;
};

/// Built once by startGame; every run end consults it for the next round or the exit.
struct RunState {
  std::int32_t runCount = 0;
  bool exitWhenDone = true;
  EventQueue* eventQueue = nullptr;
  Clock* clock = nullptr;
};

/// Never replaced or moved once startGame has run (each round's records point into it).
struct ServerState {
  World world;
  SimTime runStart = 0;
  DisplayMode displayMode{};
  Connection connection;
  std::vector<RunResult> results{};
  bool runOver = false;
  std::int32_t roundCounter = 0;
  SendBuffer sendBuffer;
  SimTime lastStepTime = 0;
  CommandReader commandReader;
  VisibilityLists visibilityLists{};  // every telemetry message's, kept across rounds
  std::optional<RunState> runState{};
  RandomSource* randomSource = nullptr;  // the process's one, made at start-up; never null in a game
};
