/*
 * Brings up the window and runs the game from inside GLUT's loop, in three stages that must keep
 * their order: GLUT's start, the window with its projection and viewer state, then the callbacks
 * and the loop. Each stage takes the GlCalls to use, and the short functions at the end supply the
 * real one. The callbacks find their data in the windowCallbacks slots, so each slot is filled
 * before a callback that reads it is registered.
 */
#include "viewer/viewer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/errors.h"
#include "platform/process.h"
#include "sched/game.h"
#include "sched/server_state.h"
#include "viewer/callbacks.h"
#include "viewer/gl_calls.h"
#include "viewer/scene.h"
#include "viewer/viewer_state.h"
#include "viewer/window_setup.h"

namespace {

// The range test comes first so that the cast cannot wrap; INT32_MAX itself passes it and is
// caught by the addition.
std::int32_t checkedIncrement(std::size_t value) {
  std::int32_t result = 0;
  if (value > static_cast<std::size_t>(INT32_MAX) ||
      __builtin_add_overflow(static_cast<std::int32_t>(value), 1, &result)) {
    raise(ErrorKind::Overflow);
  }
  return result;
}

// The caller owns the copy and must release it with std::free.
char* mallocCopy(std::string_view text) {
  const std::int32_t size = checkedIncrement(text.size());
  auto* copy = static_cast<char*>(std::malloc(static_cast<std::size_t>(size)));
  if (copy == nullptr) raise(ErrorKind::NoMemory);
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

}  // namespace

void startWindowSystemWith(GlCalls& gl, std::string_view programName,
                           const std::vector<std::string>& arguments) {
  // One more than the arguments, for the program name in front.
  std::int32_t count = checkedIncrement(arguments.size());
  std::vector<char*> copies;
  copies.reserve(static_cast<std::size_t>(count));
  copies.push_back(mallocCopy(programName));
  for (const std::string& argument : arguments) copies.push_back(mallocCopy(argument));
  // glutInit may drop or reorder entries of the vector, so the list above frees them.
  std::vector<char*> vector = copies;
  // argv[argc] is null by C convention; argc does not count it.
  vector.push_back(nullptr);
  int argc = count;
  gl.init(&argc, vector.data());
  for (char* copy : copies) std::free(copy);
}

void setUpWindowWith(GlCalls& gl, ServerState& state, const std::string& mapFile) {
  const double h = state.world.halfSize;
  // Still start-up's socket-error span: a failed system call here is an "ERROR: " line.
  underSocketErrorReport([&] {
    gl.initDisplayMode(glcall::displayDoubleAlpha);
    gl.initWindowSize(windowWidth, windowHeight);
  });
  const std::string title = windowTitle(mapFile);
  gl.createWindow(title.c_str());
  gl.matrixMode(glcall::projection);
  gl.loadIdentity();
  // The world's square from -h to h fills the viewport: with h = 100, the point (100, 100) is its
  // top right corner.
  gl.ortho2D(-h, h, -h, h);
  gl.matrixMode(glcall::modelView);
  gl.loadIdentity();
  gl.lookAt(0, 0, 1, 0, 0, 0, 0, 1, 0);
  windowCallbacks::useGlCalls(gl);
  windowCallbacks::installViewerState(makeViewerState(state, gl.helvetica12()));
  gl.displayFunc(windowCallbacks::display);
}

void runWindowLoopWith(GlCalls& gl, ServerState& state, EventQueue& queue, Clock& clock,
                       SimTime period) {
  // Serves as the last redraw time, so the idle callback asks for its first redraw once more than
  // `period` has passed.
  const SimTime t0 = clock.currentTime();
  windowCallbacks::installIdleState(IdleState{period, &state, &queue, t0, &clock});
  gl.idleFunc(windowCallbacks::idle);
  gl.reshapeFunc(windowCallbacks::reshape);
  windowCallbacks::installKeyState(KeyState{&state.connection, &clock});
  gl.keyboardFunc(windowCallbacks::keyboard);
  gl.visibilityFunc(windowCallbacks::visibility);
  gl.closeFunc(windowCallbacks::close);
  startGame(state, false, queue, clock);
  // Set after startGame, which therefore still sees the earlier display mode. The function refills
  // the scene inside the installed viewer state, where the display callback reads it.
  state.displayMode = GlDisplay{[&gl](const std::vector<TrackedObject>& trackedObjects) {
    buildSceneObjects(gl, trackedObjects, windowCallbacks::viewerState().scene);
  }};
  gl.mainLoop();
  // Reached only if GLUT's loop returns.
  reportUncaughtException("Fail");
}

void startWindowSystem(std::string_view programName, const std::vector<std::string>& arguments) {
  startWindowSystemWith(realGlCalls(), programName, arguments);
}

void setUpWindow(ServerState& state, const std::string& mapFile) {
  setUpWindowWith(realGlCalls(), state, mapFile);
}

// The period comes from the default argument of runWindowLoopWith.
void runWindowLoop(ServerState& state, EventQueue& queue, Clock& clock) {
  runWindowLoopWith(realGlCalls(), state, queue, clock);
}
