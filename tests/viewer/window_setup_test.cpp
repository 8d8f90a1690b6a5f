/*
 * Checks the start of the window system, the creation of the window and the entry into its main
 * loop, all against the recording GL. The steps build on each other: setUpWindowWith installs the
 * viewer state and the display callback, then runWindowLoopWith registers the remaining callbacks,
 * starts the game and enters the loop. Tests then call the stored callbacks by hand, as GLUT
 * would.
 */
#include "viewer/window_setup.h"

#include <gtest/gtest.h>

#include <variant>

#include "recording_gl.h"
#include "sched/event_queue.h"
#include "test_state.h"
#include "viewer/callbacks.h"
#include "viewer/viewer_state.h"

namespace {

TEST(WindowSystemStartTest, GlutInitGetsCopiesOfTheNameAndEveryArgument) {
  // The count includes the program name, so two arguments give 3. In the last row the closing "|"
  // stands for the empty argument.
  const struct {
    std::vector<std::string> arguments;
    double count;
    const char* vector;
  } rows[] = {
      {{"-v", "map.json"}, 3, "./server|-v|map.json"},
      {{"-p", "017676", "-v", "map.json"}, 5, "./server|-p|017676|-v|map.json"},
      {{"-v", "-v", ""}, 4, "./server|-v|-v|"},
  };
  for (const auto& row : rows) {
    RecordingGl gl;
    startWindowSystemWith(gl, "./server", row.arguments);
    ASSERT_EQ(gl.calls.size(), 1U);
    EXPECT_EQ(gl.calls[0].name, "glutInit");
    EXPECT_EQ(gl.calls[0].args, std::vector<double>{row.count});
    EXPECT_EQ(gl.calls[0].text, row.vector);
    EXPECT_TRUE(gl.argvEndsWithNull);
  }
}

class WindowSetUpTest : public testing::Test {
 protected:
  WindowSetUpTest() : state_(makeState(sockets_, smallWorld(30.0, 2))) {}
  // Must stay declared before state_: members are initialised in declaration order, and makeState
  // reads a descriptor from this pair.
  SocketPair sockets_;
  std::unique_ptr<ServerState> state_;
  RecordingGl gl_;
  EventQueue queue_;
  FakeClock clock_;
};

TEST_F(WindowSetUpTest, CreatesTheWindowThenRegistersTheDisplayCallback) {
  setUpWindowWith(gl_, *state_, "maps/a.json");
  // The order matters, since glOrtho-style calls act on the matrix selected last: 5889 is
  // GL_PROJECTION and takes the field bounds, 5888 is GL_MODELVIEW and takes the camera.
  EXPECT_EQ(gl_.lines(), (std::vector<std::string>{
                             "glutInitDisplayMode 10",
                             "glutInitWindowSize 854 604",
                             "glutCreateWindow Low-res Quelmar (1.2) -- maps/a.json",
                             "glMatrixMode 5889",
                             "glLoadIdentity",
                             "gluOrtho2D -30 30 -30 30",
                             "glMatrixMode 5888",
                             "glLoadIdentity",
                             "gluLookAt 0 0 1 0 0 0 0 1 0",
                             "glutDisplayFunc",
                         }));
  EXPECT_EQ(windowCallbacks::viewerState().runCount, 2);
  EXPECT_EQ(windowCallbacks::viewerState().world, &state_->world);
  // The registered callback draws a frame through the same calls.
  gl_.calls.clear();
  // The callback takes no arguments, so it finds its state through windowCallbacks, which
  // setUpWindowWith filled.
  gl_.display();
  EXPECT_EQ(gl_.names().back(), "glutSwapBuffers");
}

TEST_F(WindowSetUpTest, LoopRegistersTheCallbacksStartsTheGameThenSetsTheWindowMode) {
  setUpWindowWith(gl_, *state_, "map.json");
  gl_.calls.clear();
  bool windowModeAtLoop = false;
  // Sampled inside the loop call, so it proves the mode was set before entry and not during the
  // unwinding that follows.
  gl_.onMainLoop = [&] { windowModeAtLoop = std::holds_alternative<GlDisplay>(state_->displayMode); };
  EXPECT_THROW(runWindowLoopWith(gl_, *state_, queue_, clock_), MainLoopEntered);
  EXPECT_EQ(gl_.names(),
            (std::vector<std::string>{"glutIdleFunc", "glutReshapeFunc", "glutKeyboardFunc",
                                      "glutVisibilityFunc", "glutCloseFunc", "glutMainLoop"}));
  EXPECT_TRUE(windowModeAtLoop);
  ASSERT_TRUE(state_->runState.has_value());
  EXPECT_FALSE(state_->runState->exitWhenDone);
  char init[64] = {};
  // MSG_DONTWAIT makes a missing message fail the test at once instead of blocking it.
  EXPECT_GT(recv(sockets_.fds[1], init, sizeof init - 1, MSG_DONTWAIT), 0)
      << "the client has its initialisation message";

  // No event ran before the loop; the first round start builds the scene through the hook.
  EXPECT_EQ(state_->roundCounter, 0);
  gl_.calls.clear();
  // Time moves only by hand here; the single idle() call after it takes roundCounter from 0 to 1.
  clock_.now += 1'000'000'000;
  gl_.idle();
  EXPECT_EQ(state_->roundCounter, 1);
  const std::vector<SceneObject>& scene = windowCallbacks::viewerState().scene;
  ASSERT_EQ(scene.size(), 3U);  // home, crater, boulder
  EXPECT_EQ(scene[0].visible, state_->world.trackedObjects[0].visible);
  // The log was cleared before idle(), so building the scene is the first GL work of the round.
  EXPECT_EQ(gl_.names().front(), "glGenLists");
}

TEST_F(WindowSetUpTest, ReturnOfTheMainLoopIsAnUncaughtFail) {
  setUpWindowWith(gl_, *state_, "map.json");
  gl_.mainLoopReturns = true;
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program. The
  // pattern is matched against the child's stderr.
  EXPECT_EXIT(runWindowLoopWith(gl_, *state_, queue_, clock_), testing::ExitedWithCode(1),
              "^uncaught exception: Fail\n$");
}

}  // namespace
