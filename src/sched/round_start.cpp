/*
 * Turns a due NextRound event into a running round. startRound resets the per-run state, picks the
 * run by the round counter and fills the world, then announces the tracked objects and queues the
 * round's first events. The tracked list is built from world.martians, and the physics context
 * from the finished world, so both steps must follow the filling. Times are counted from t0 rather
 * than from the clock, so a late start does not shift the round's schedule.
 */
#include "sched/round_start.h"

#include <cstddef>
#include <memory>

#include "martians/behaviours.h"
#include "net/visibility.h"
#include "platform/checked_time.h"
#include "platform/constants.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "sched/round_records.h"

namespace {

// The generic visitor converts whichever alternative the obstacle holds, so a kind added to
// Obstacle must also convert to WorldObject or this does not compile.
WorldObject trackedForm(const Obstacle& obstacle) {
  return std::visit([](const auto& o) -> WorldObject { return o; }, obstacle);
}

void announceRoundStart(const DisplayMode& mode, const std::vector<TrackedObject>& tracked) {
  if (std::holds_alternative<TextTrace>(mode)) {
    writeStdoutLine("starting round\n");
    return;
  }
  if (const auto* window = std::get_if<GlDisplay>(&mode)) {
    // Calling an empty std::function throws, so a window whose hook was not filled is passed over.
    if (window->buildSceneObjects) window->buildSceneObjects(tracked);
  }
}

}  // namespace

std::vector<MartianRef> buildRoundMartians(const RunSpec& run, const World& world) {
  std::vector<MartianRef> martians;
  martians.reserve(run.martians.size());
  for (const MartianSpec& martianSpec : run.martians) {
    Behaviour behaviour = findBehaviour(martianSpec.behaviour);
    martians.push_back(std::make_shared<Martian>(Martian{
        martianSpec.view, martianSpec.index, martianSpec.pose, idleControl, makeBehaviourState(behaviour, world)}));
  }
  return martians;
}

std::vector<TrackedObject> buildTrackedObjects(const std::vector<MartianRef>& martians,
                                               const StaticObstacles& obstacles) {
  // The Martians first, then exactly the world's obstacles in their order: only Martians
  // ever leave the list, so the rover's hit tests find obstacle i right after the Martians
  // still in play. One block holds every flag of the round; each object's cell is its own
  // element, sharing the block's lifetime with whoever still holds a cell (the viewer's scene).
  const std::size_t count = martians.size() + obstacles.size();
  const std::shared_ptr<int[]> flags = std::make_shared<int[]>(count, 0);
  const auto cell = [&flags](std::size_t i) { return std::shared_ptr<int>(flags, &flags[i]); };
  std::vector<TrackedObject> tracked;
  tracked.reserve(count);
  for (const MartianRef& martian : martians) {
    // The size is read before the push, so it is the new element's own index: after two Martians,
    // obstacle 0 gets cell 2.
    tracked.push_back({MartianObject{martian}, cell(tracked.size())});
  }
  for (const Obstacle& obstacle : obstacles) {
    tracked.push_back({trackedForm(obstacle), cell(tracked.size())});
  }
  return tracked;
}

void startRound(ServerState& state, EventQueue& queue, SimTime t0) {
  World& world = state.world;
  // Dispatch drops periodic events while this is true, so it must be false before the new round's
  // events run.
  state.runOver = false;
  // The vehicle step counts on from here: the first one computes t0 + stepPeriod, the time its
  // queue entry is given below.
  state.lastStepTime = t0;
  state.runStart = t0;
  // Raised before use: rounds count from 1 and runs from 0, so the first start makes the counter 1
  // and picks runs[0].
  if (__builtin_add_overflow(state.roundCounter, 1, &state.roundCounter)) {
    raise(ErrorKind::Overflow);
  }
  queue.clearEvents();
  auto runIndex = static_cast<std::size_t>(state.roundCounter - 1);
  if (state.roundCounter < 1 || runIndex >= world.runs.size()) raise(ErrorKind::Subscript);
  const RunSpec& run = world.runs[runIndex];
  world.vehiclePose = run.vehicle;
  world.control = idleControl;
  world.martians = buildRoundMartians(run, world);
  world.trackedObjects = buildTrackedObjects(world.martians, world.obstacles);
  announceRoundStart(state.displayMode, world.trackedObjects);
  scheduleRoundEvents(state, queue, t0);
}

void scheduleRoundEvents(ServerState& state, EventQueue& queue, SimTime t0) {
  World& world = state.world;
  const TelemetryContext telemetry{&world, makeViewEllipse(world.vehicleParams),
                                   &state.runStart, &state.sendBuffer, &state.visibilityLists};
  // The round's events share this one constant record through their reference counts; it goes away
  // with the last event that holds it.
  auto round =
      std::make_shared<const RoundRecords>(RoundRecords{telemetry, makePhysicsContext(world)});
  // Due at t0, which the clock has already reached when the NextRound runs, so the same
  // runDueEvents call sends it.
  queue.insertEvent({t0, TelemetryTick{telemetryPeriod, round}});
  queue.insertEvent({addTime(t0, pollPeriod), CommandPoll{pollPeriod, round}});
  // Only the first Martian step comes after stepPeriod; later ones follow at martianPeriod.
  queue.insertEvent({addTime(t0, stepPeriod), MartianStep{martianPeriod, round}});
  queue.insertEvent({addTime(t0, stepPeriod), VehicleStep{stepPeriod, round}});
  queue.insertEvent({addTime(t0, world.timeLimit), TimeLimit{}});
}
