/*
 * Checks how a round's Martians and its list of tracked objects are built from a run and a world,
 * and how a finished run is scored and described. buildRoundMartians turns the run's specs into
 * fresh Martians, and buildTrackedObjects then lists those Martians ahead of the world's
 * obstacles. The run-end tests call plain functions on an outcome, an elapsed time and a limit.
 */
#include "sched/round_start.h"

#include <gtest/gtest.h>

#include <set>

#include "martians/martian.h"
#include "platform/errors.h"
#include "sched/run_end.h"
#include "millis.h"

namespace {

TEST(RoundStart, TrackedObjectsAreMartiansThenObstaclesWithClearFlags) {
  World world;
  world.martianParams.turn = 30.0;
  world.martianParams.hardTurn = 90.0;
  Crater p{{1.0, {10.0, 0.0}}};
  Crater q{{2.0, {20.0, 0.0}}};
  Boulder r{{3.0, {0.0, 10.0}}};
  world.obstacles = StaticObstacles({homeBase, p, q, r});
  RunSpec run;
  for (int i = 0; i < 2; ++i) {
    MartianSpec martianSpec{1.5, i, "wander", Pose{}};
    martianSpec.pose.pos = {static_cast<double>(i), 0.0};
    run.martians.push_back(martianSpec);
  }
  std::vector<MartianRef> martians = buildRoundMartians(run, world);
  ASSERT_EQ(martians.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(martians[i]->index, i);
    EXPECT_EQ(martians[i]->pose, run.martians[i].pose);
    EXPECT_EQ(martians[i]->control, idleControl);
    ASSERT_TRUE(std::holds_alternative<WanderState>(martians[i]->behaviourState));
    EXPECT_EQ(std::get<WanderState>(martians[i]->behaviourState).wanderAngle, 0.0);
  }
  std::vector<TrackedObject> tracked = buildTrackedObjects(martians, world.obstacles);
  ASSERT_EQ(tracked.size(), 6u);
  EXPECT_EQ(std::get<MartianObject>(tracked[0].object).martian, martians[0]);
  EXPECT_EQ(std::get<MartianObject>(tracked[1].object).martian, martians[1]);
  EXPECT_TRUE(std::holds_alternative<Home>(tracked[2].object));
  EXPECT_EQ(std::get<Crater>(tracked[3].object), p);
  EXPECT_EQ(std::get<Crater>(tracked[4].object), q);
  EXPECT_EQ(std::get<Boulder>(tracked[5].object), r);
  for (const TrackedObject& entry : tracked) {
    ASSERT_NE(entry.visible, nullptr);
    EXPECT_EQ(*entry.visible, 0);
  }
  // A set of addresses: two objects sharing one visibility cell would leave it smaller than the
  // list, and marking one as seen would mark the other.
  std::set<const int*> cells;
  for (const TrackedObject& entry : tracked) cells.insert(entry.visible.get());
  EXPECT_EQ(cells.size(), tracked.size()) << "every object has a cell of its own";
  // The viewer's scene keeps cells after the round's list is gone.
  const std::shared_ptr<int> kept = tracked[5].visible;
  *tracked[5].visible = 1;
  tracked.clear();
  EXPECT_EQ(*kept, 1);
}

TEST(RunEnd, Scores) {
  struct Case {
    const char* description;
    RunOutcome outcome;
    SimTime elapsed;
    SimTime score;
  };
  // The rows fit one rule for every outcome but home: twice the limit minus the elapsed time plus
  // a penalty. For a Martian 400 - 120 + 600 = 880, for a crater 400 - 120 + 1000 = 1280, for the
  // time limit 400 - 200 + 100 = 300. An earlier crash therefore scores higher: 1390 at 10 ms.
  const SimTime limit = 200 * ms;
  const Case cases[] = {
      {"home", RunOutcome::ReachedHome, 120 * ms, 120 * ms},
      {"Martian", RunOutcome::KilledByMartian, 120 * ms, 880 * ms},
      {"crater", RunOutcome::CrashedIntoCrater, 120 * ms, 1280 * ms},
      {"time limit", RunOutcome::TimeLimitExceeded, limit, 300 * ms},
      {"crater in the first step", RunOutcome::CrashedIntoCrater, 10 * ms, 1390 * ms},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runScore(c.outcome, c.elapsed, limit), c.score) << c.description;
  }
  EXPECT_EQ(runScore(RunOutcome::TimeLimitExceeded, -500 * ms, -500 * ms), -400 * ms);
}

TEST(RunEnd, HugeTimeLimitOverflowsInsteadOfWrapping) {
  // This is 2^62, the smallest value whose double, 2^63, no longer fits in a signed 64-bit
  // integer.
  const SimTime huge = INT64_MAX / 2 + 1;
  EXPECT_THROW(runScore(RunOutcome::KilledByMartian, 10 * ms, huge), Error);
}

TEST(RunEnd, OutcomeTexts) {
  EXPECT_EQ(outcomeText(RunOutcome::KilledByMartian), "killed by Martian");
  EXPECT_EQ(outcomeText(RunOutcome::CrashedIntoCrater), "crashed into crater");
  EXPECT_EQ(outcomeText(RunOutcome::TimeLimitExceeded), "time limit exceeded");
  EXPECT_EQ(outcomeText(RunOutcome::ReachedHome), "reached home");
}

}  // namespace
