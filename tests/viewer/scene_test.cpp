/*
 * Checks how tracked world objects become drawable scene objects with GL display lists. A helper
 * builds a small round, buildSceneObjects fills a scene from it, and the recording GL supplies
 * predictable list ids and the order in which they were requested. The tests cover the normal
 * mapping, a round without Martians, and a failed id request, which must leave the caller's scene
 * as it was.
 */
#include "viewer/scene.h"

#include <gtest/gtest.h>

#include "martians/martian.h"
#include "platform/errors.h"
#include "recording_gl.h"

namespace {

// Puts the Martians first, then home, crater and boulder, so the result has martians + 3 entries;
// the expected arrays below rely on that order. The crater's cell starts at 1 and the others at 0.
std::vector<TrackedObject> trackedRound(int martians) {
  std::vector<TrackedObject> tracked;
  for (int i = 0; i < martians; ++i) {
    tracked.push_back({MartianObject{std::make_shared<Martian>()}, std::make_shared<int>(0)});
  }
  tracked.push_back({Home{}, std::make_shared<int>(0)});
  tracked.push_back({Crater{{3.0, {-15.0, 10.0}}}, std::make_shared<int>(1)});
  tracked.push_back({Boulder{{2.0, {10.0, -10.0}}}, std::make_shared<int>(0)});
  return tracked;
}

TEST(SceneTest, OneObjectPerTrackedObjectInOrderWithItsOwnCells) {
  RecordingGl gl;
  const std::vector<TrackedObject> tracked = trackedRound(3);
  std::vector<SceneObject> scene;
  buildSceneObjects(gl, tracked, scene);

  ASSERT_EQ(scene.size(), tracked.size());
  // The recorder counts up from 1: the three Martians share id 1, and home, crater and boulder get
  // 2, 3 and 4.
  const unsigned expectedIds[] = {1, 1, 1, 2, 3, 4};
  const Colour expectedColours[] = {martianColour, martianColour, martianColour,
                                    {0.0F, 1.0F, 0.0F}, {0.5F, 0.25F, 0.0F}, {0.4F, 0.4F, 0.4F}};
  for (std::size_t i = 0; i < scene.size(); ++i) {
    EXPECT_EQ(scene[i].listId, expectedIds[i]) << i;
    EXPECT_EQ(scene[i].colour, expectedColours[i]) << i;
    // Compares the pointers, not the ints behind them, so a copied cell with an equal value would
    // fail.
    EXPECT_EQ(scene[i].visible, tracked[i].visible) << i << ": the same cell";
    EXPECT_EQ(scene[i].object.index(), tracked[i].object.index()) << i;
  }
  EXPECT_EQ(std::get<MartianObject>(scene[2].object).martian,
            std::get<MartianObject>(tracked[2].object).martian);

  // Each id is asked for right before its own list is compiled; none for the Martians.
  std::vector<std::string> lists;
  for (const std::string& line : gl.lines()) {
    if (line.rfind("glGenLists", 0) == 0 || line.rfind("glNewList", 0) == 0) lists.push_back(line);
  }
  // 4864 is GL_COMPILE, which stores a list without drawing it. The first request has no glNewList
  // after it because it is the Martian id.
  EXPECT_EQ(lists, (std::vector<std::string>{"glGenLists 1", "glGenLists 1", "glNewList 2 4864",
                                             "glGenLists 1", "glNewList 3 4864", "glGenLists 1",
                                             "glNewList 4 4864"}));
}

TEST(SceneTest, RoundWithoutMartiansStillTakesTheMartianId) {
  RecordingGl gl;
  std::vector<SceneObject> scene;
  // Id 1 goes to the Martian request although nothing uses it, so home gets 2.
  buildSceneObjects(gl, {{Home{}, std::make_shared<int>(0)}}, scene);
  ASSERT_EQ(scene.size(), 1U);
  EXPECT_EQ(scene[0].listId, 2U);
  EXPECT_EQ(gl.names().front(), "glGenLists");
}

TEST(SceneTest, ZeroIdFailsAndKeepsThePreviousScene) {
  // A round needs four ids: Martian, home, crater and boulder. Each pass lets `failing` requests
  // succeed and answers the next with 0; with failing = 2 the ids are 10, 11, 0, and the crater's
  // request fails.
  for (std::size_t failing = 0; failing < 4; ++failing) {
    RecordingGl gl;
    for (std::size_t i = 0; i < failing; ++i) gl.listIds.push_back(static_cast<unsigned>(10 + i));
    gl.listIds.push_back(0);
    std::vector<SceneObject> scene(1);
    // A marker value: finding 99 in a scene of size 1 afterwards shows that no partial result was
    // written.
    scene[0].listId = 99;
    try {
      buildSceneObjects(gl, trackedRound(2), scene);
      ADD_FAILURE() << "no failure at id request " << failing;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message(), "genList error");
    }
    ASSERT_EQ(scene.size(), 1U);
    EXPECT_EQ(scene[0].listId, 99U) << failing;
  }
}

}  // namespace
