/*
 * Checks the values the viewer derives once from the server state and the pointers it keeps into
 * it. Each case builds a small world, makes a viewer from it and compares fields; the window title
 * is tested alone.
 */
#include "viewer/viewer_state.h"

#include <gtest/gtest.h>

#include <cmath>

#include "test_state.h"

namespace {

TEST(ViewerStateTest, MarkersAreFivePixelsOfTheFieldButNeverBelowTheBodies) {
  // The numbers fit a field 600 pixels wide: half size 30 gives 60 / 600 * 5 = 0.5. For 20 the
  // result is 0.33, so the minimums 0.5 and 0.4 apply, as they do for NaN.
  const struct {
    double halfSize;
    float rover, martian;
  } rows[] = {
      {30.0, 0.5F, 0.5F},
      {20.0, 0.5F, 0.4F},
      {24.0, 0.5F, 0.4F},  // five pixels are 0.39999998, just below the float 0.4
      {100.0, 1.6666667F, 1.6666667F},
      {NAN, 0.5F, 0.4F},
      {INFINITY, 0.5F, 0.4F},  // inf - (-inf) per pixel is inf: the markers take it
  };
  for (const auto& row : rows) {
    SocketPair sockets;
    auto state = makeState(sockets, smallWorld(row.halfSize));
    const ViewerState viewer = makeViewerState(*state, nullptr);
    if (std::isinf(row.halfSize)) {
      EXPECT_TRUE(std::isinf(viewer.roverMarker) && std::isinf(viewer.martianMarker));
      continue;
    }
    EXPECT_EQ(viewer.roverMarker, row.rover) << row.halfSize;
    EXPECT_EQ(viewer.martianMarker, row.martian) << row.halfSize;
  }
}

TEST(ViewerStateTest, SharesTheServerStateCellsAndFixesTheRest) {
  SocketPair sockets;
  auto state = makeState(sockets, smallWorld(30.0, 3));
  int font = 0;
  const ViewerState viewer = makeViewerState(*state, &font);
  EXPECT_EQ(viewer.font, &font);
  EXPECT_EQ(viewer.runCount, 3);
  EXPECT_EQ(viewer.fieldLeft, -30.0F);
  EXPECT_EQ(viewer.fieldRight, 30.0F);
  EXPECT_EQ(viewer.fieldBottom, -30.0F);
  EXPECT_EQ(viewer.fieldTop, 30.0F);
  EXPECT_EQ(viewer.triangleBaseRatio, 0.29289323F);
  // Comparing addresses shows that the viewer sees later changes to the state, which must
  // therefore outlive it.
  EXPECT_EQ(viewer.results, &state->results);
  EXPECT_EQ(viewer.runStart, &state->runStart);
  EXPECT_EQ(viewer.lastStepTime, &state->lastStepTime);
  EXPECT_EQ(viewer.world, &state->world);
  EXPECT_TRUE(viewer.scene.empty());
  // These fit the 6 and 2 that end smallWorld's vehicleParams: (6 - 2) / 2 = 2, (6 + 2) / 2 = 4,
  // and sqrt(4 * 4 - 2 * 2) = sqrt(12).
  EXPECT_EQ(viewer.viewEllipse.offset, 2.0);
  EXPECT_EQ(viewer.viewEllipse.along, 4.0);
  EXPECT_EQ(viewer.viewEllipse.across, std::sqrt(12.0));
}

TEST(ViewerStateTest, TitleCarriesTheMapArgumentAsTyped) {
  EXPECT_EQ(windowTitle("maps/a.json"), "Low-res Quelmar (1.2) -- maps/a.json");
  EXPECT_EQ(windowTitle("../x y/./b.json"), "Low-res Quelmar (1.2) -- ../x y/./b.json");
}

}  // namespace
