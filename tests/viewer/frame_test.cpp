/*
 * Checks what one frame draws and the geometry behind it. The fixture tests draw a small world
 * into a recording GL and compare the calls in order, with runs of vertices and characters folded
 * together to keep the lists readable. The geometry tests call ellipseFan and bodyTriangle
 * directly with poses whose results can be worked out by hand.
 */
#include "viewer/frame.h"

#include <gtest/gtest.h>

#include <cmath>

#include "martians/martian.h"
#include "recording_gl.h"
#include "test_state.h"
#include "viewer/viewer_state.h"

namespace {

// The recorded lines with each run of vertices shown as "glVertex2f xN" and each
// run of bitmap characters as the text they spell.
std::vector<std::string> summary(const RecordingGl& gl) {
  std::vector<std::string> result;
  int vertices = 0;
  std::string text;
  // Writes out the run collected so far and starts a new one. It is called before any other GL
  // call is added, so a run stands ahead of the call that ended it, and once more after the loop
  // for a run that reaches the end.
  const auto flush = [&] {
    if (vertices > 0) result.push_back("glVertex2f x" + std::to_string(vertices));
    if (!text.empty()) result.push_back("text " + text);
    vertices = 0;
    text.clear();
  };
  for (const GlCall& call : gl.calls) {
    if (call.name == "glVertex2f") {
      ++vertices;
      continue;
    }
    if (call.name == "glutBitmapCharacter") {
      EXPECT_EQ(call.text, "");  // the viewer's font
      text += static_cast<char>(call.args[0]);
      continue;
    }
    flush();
    // lines() holds one line for each call, so the call's position in gl.calls picks its line.
    // That position comes from pointer subtraction, which works only because the loop variable is
    // a reference into the vector.
    result.push_back(gl.lines()[static_cast<std::size_t>(&call - gl.calls.data())]);
  }
  flush();
  return result;
}

class FrameTest : public testing::Test {
 protected:
  FrameTest() : state_(makeState(sockets_, smallWorld())) {
    // Assigned in the body and not in the initializer list, because gl_ is declared after state_
    // and must be constructed before its font is asked for.
    viewer_ = makeViewerState(*state_, gl_.helvetica12());
  }
  SocketPair sockets_;
  std::unique_ptr<ServerState> state_;
  RecordingGl gl_;
  ViewerState viewer_;
};

TEST_F(FrameTest, DrawsFieldViewSceneRoverAndTextInThisOrder) {
  auto martian = std::make_shared<Martian>();
  martian->pose.pos = {-5.0, -5.0};
  martian->pose.dirVec = {0.0, 1.0};
  // The two kinds of object are drawn differently: the martian as a triangle computed from its
  // pose, with no list call for its id 1, and the home through display list 2.
  viewer_.scene = {
      {1, MartianObject{martian}, martianColour, std::make_shared<int>(0)},
      {2, Home{}, {0.0F, 1.0F, 0.0F}, std::make_shared<int>(1)},
  };
  drawFrame(gl_, viewer_);
  // The 38 vertices are the view ellipse: its centre, 36 rim points and the first of them again.
  // The text comes last, under its own viewport and pixel projection; both matrices are pushed
  // before it and popped in reverse order, so the scene's matrices are back in place for the next
  // frame.
  EXPECT_EQ(summary(gl_), (std::vector<std::string>{
                              "glShadeModel 7424",
                              "glDisable 2884",
                              "glClearColor 0 0 0 1",
                              "glClear 16384",
                              "glViewport 2 2 600 600",
                              "glPolygonMode 1028 6914",
                              "glBegin 7",
                              "glColor3f 0.75 0.75 0.75",
                              "glVertex2f x4",
                              "glEnd",
                              "glColor3f 1 1 1",
                              "glBegin 6",
                              "glVertex2f x38",
                              "glEnd",
                              "glColor4f 1 0 0 0.5",
                              "glBegin 4",
                              "glVertex2f x3",
                              "glEnd",
                              "glColor4f 0 1 0 1",
                              "glCallList 2",
                              "glColor3f 0.25 0.5 0",
                              "glBegin 4",
                              "glVertex2f x3",
                              "glEnd",
                              "glViewport 0 0 854 604",
                              "glColor3f 0 0.800000012 1",
                              "glMatrixMode 5889",
                              "glPushMatrix",
                              "glLoadIdentity",
                              "glOrtho 0 854 0 604 -1 1",
                              "glMatrixMode 5888",
                              "glPushMatrix",
                              "glLoadIdentity",
                              "glRasterPos2i 605 592",
                              "text Run 1: 0.0 sec",
                              "glPopMatrix",
                              "glMatrixMode 5889",
                              "glPopMatrix",
                              "glutSwapBuffers",
                          }));
  // The field's corners, top-left first and counter-clockwise.
  const std::vector<std::string> lines = gl_.lines();
  // The summary shows only the number of vertices, so the corners are taken from the raw lines,
  // where eight calls come before them.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.begin() + 12),
            (std::vector<std::string>{"glVertex2f -30 30", "glVertex2f -30 -30",
                                      "glVertex2f 30 -30", "glVertex2f 30 30"}));
}

TEST_F(FrameTest, StatusLinesGoDownTwelvePixelsEach) {
  // One result for two runs: the first line shows how run 1 ended and the second the running time
  // of run 2. The 2,000,000 ns of the result are 2 ms, hence a score of 2. The second line sits at
  // 592 - 12 = 580.
  state_->results = {{RunOutcome::ReachedHome, 2'000'000}};
  state_->world.runs.resize(2);
  viewer_.runCount = 2;
  drawFrame(gl_, viewer_);
  std::vector<std::string> text;
  for (const std::string& line : summary(gl_)) {
    if (line.rfind("glRasterPos2i", 0) == 0 || line.rfind("text", 0) == 0) text.push_back(line);
  }
  EXPECT_EQ(text, (std::vector<std::string>{"glRasterPos2i 605 592",
                                            "text Run 1: reached home; score = 2",
                                            "glRasterPos2i 605 580", "text Run 2: 0.0 sec"}));
}

TEST(FrameGeometryTest, EllipseFanStartsAtTheTipAndRunsClockwise) {
  // The half-axes are 4 and sqrt(4 * 4 - 2 * 2) = sqrt(12), with the centre 2 ahead of the body.
  // That puts the body on a focus, with a view of 2 + 4 = 6 ahead and 4 - 2 = 2 behind.
  const ViewEllipse ellipse{2.0, M_PI / 180.0, 4.0, std::sqrt(12.0)};
  Pose pose;
  pose.pos = {20.0, 20.0};
  pose.dirVec = {1.0, 0.0};
  const std::vector<FloatPair> fan = ellipseFan(pose, ellipse);
  ASSERT_EQ(fan.size(), 38U);
  // The fan turns around the ellipse's centre, 20 + 2 = 22, and not around the body at 20; the tip
  // is 4 further on, at 26.
  EXPECT_EQ(fan[0], (FloatPair{22.0F, 20.0F}));
  EXPECT_EQ(fan[1], (FloatPair{26.0F, 20.0F}));
  EXPECT_EQ(fan[37], fan[1]);
  EXPECT_LT(fan[2].y, 20.0F) << "rim point 35 lies below the heading: clockwise";
  // Fan entry i holds rim point 37 - i, with 36 standing for point 0, so entry 10 is point 27 of
  // 36. It lies on the short axis, straight below the centre.
  EXPECT_NEAR(fan[10].x, 22.0F, 1e-5);  // rim point 27, a quarter turn clockwise
  EXPECT_NEAR(fan[10].y, 20.0F - std::sqrt(12.0F), 1e-5);

  // Heading up from the origin, the same ellipse has its centre at y = 2 and its tip at y = 2 + 4
  // = 6.
  pose.heading = 90.0;
  pose.pos = {0.0, 0.0};
  pose.dirVec = {0.0, 1.0};
  const std::vector<FloatPair> up = ellipseFan(pose, ellipse);
  EXPECT_EQ(up[0], (FloatPair{0.0F, 2.0F}));
  EXPECT_NEAR(up[1].x, 0.0F, 1e-5);
  EXPECT_NEAR(up[1].y, 6.0F, 1e-5);
}

TEST(FrameGeometryTest, EqualViewsGiveACircleOnTheBody) {
  Pose pose;
  pose.pos = {1.0, -1.0};
  pose.dirVec = {1.0, 0.0};
  // With 3 ahead and 3 behind, the centre does not move off the body and both half-axes are 3, so
  // each rim point must lie 3 away from (1, -1).
  MotionParams params;
  params.frontView = 3.0;
  params.rearView = 3.0;
  const std::vector<FloatPair> fan = ellipseFan(pose, makeViewEllipse(params));
  EXPECT_EQ(fan[0], (FloatPair{1.0F, -1.0F}));
  for (std::size_t i = 1; i < fan.size(); ++i) {
    EXPECT_NEAR(std::hypot(fan[i].x - 1.0F, fan[i].y + 1.0F), 3.0, 1e-5) << i;
  }
}

TEST(FrameGeometryTest, TriangleApexAheadAndBaseBehind) {
  Pose pose;
  pose.pos = {20.0, 20.0};
  pose.dirVec = {1.0, 0.0};
  // The expression is worked out in double and narrowed once at the end: 20 - 0.29289323 * 0.5 is
  // about 19.853553. The apex is one size ahead, at 20.5, and the base corners are one size to
  // each side, the left one first.
  const float base = static_cast<float>(20.0 - 0.29289323F * 0.5);
  EXPECT_EQ(bodyTriangle(pose, 0.5F, 0.29289323F),
            (std::array<FloatPair, 3>{{{20.5F, 20.0F}, {base, 20.5F}, {base, 19.5F}}}));
  // Turned to face up with size 2, left of the heading is now towards smaller x, so the corner at
  // 18 comes before the one at 22.
  pose.dirVec = {0.0, 1.0};
  const float baseY = static_cast<float>(20.0 - 0.29289323F * 2.0);
  EXPECT_EQ(bodyTriangle(pose, 2.0F, 0.29289323F),
            (std::array<FloatPair, 3>{{{20.0F, 22.0F}, {18.0F, baseY}, {22.0F, baseY}}}));
}

}  // namespace
