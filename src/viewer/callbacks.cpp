#include "viewer/callbacks.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/errors.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/checked_time.h"
#include "sched/game.h"
#include "viewer/frame.h"
#include "viewer/gl_calls.h"
#include "viewer/viewer_state.h"

namespace {

GlCalls* glSlot = nullptr;
std::optional<ViewerState> viewerSlot;
std::optional<IdleState> idleSlot;
std::optional<KeyState> keySlot;

// The C frames of GLUT must never see an exception: each entry point ends here instead.
template <typename Body>
void guarded(Body body) noexcept {
  try {
    body();
  } catch (...) {
    reportCallbackError(std::current_exception());
  }
}

// GLUT calls the idle callback again as soon as it returns, so without this pause
// the window would keep a core busy. A fresh reading, as the events took their time.
void pauseUntilWork(const IdleState& idle) {
  const SimTime now = idle.clock->currentTime();
  // The first reading at which the redraw rule holds: strictly more than the period.
  const SimTime redraw = addTime(addTime(idle.lastRedisplay, idle.redisplayPeriod), 1);
  SimTime wake = std::min(addTime(now, idleSleepCap), redraw);
  if (!idle.queue->isEmpty()) wake = std::min(wake, idle.queue->firstEntry().time);
  if (wake > now) idle.clock->sleepFor(wake - now);
}

}  // namespace

void handleIdle(GlCalls& gl, IdleState& idle) {
  const SimTime now = idle.clock->currentTime();
  const SimTime elapsed = subtractTime(now, idle.lastRedisplay);
  runDueEvents(*idle.state, *idle.queue, *idle.clock);
  if (elapsed > idle.redisplayPeriod) {
    gl.postRedisplay();
    idle.lastRedisplay = now;
  }
  pauseUntilWork(idle);
}

void handleKey(GlCalls& gl, const KeyState& keys, unsigned char key) {
  if (key == 'q') {
    closeConnection(*keys.connection, *keys.clock);
    exitProcess(0);
  }
  gl.postRedisplay();
}

void handleVisibility(GlCalls& gl, int visibility) {
  if (visibility == glcall::visible) gl.postRedisplay();
}

void handleReshape(int, int) {}

void handleWindowClose(const KeyState& keys) {
  closeConnection(*keys.connection, *keys.clock);
  exitProcess(0);
}

std::string callbackErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Failure& failure) {
    return "Fail: " + failure.message();
  } catch (const SysErr& sysErr) {
    std::string text = "SysErr: " + sysErr.message();
    if (sysErr.errorNumber() != 0) {
      text += " [";
      text += errnoName(sysErr.errorNumber());
      text += ']';
    }
    return text;
  } catch (...) {
    return std::string(exceptionName(error));
  }
}

void reportCallbackError(const std::exception_ptr& error) {
  try {
    std::string notice = "GLUT callback raised ";
    notice += exceptionName(error);
    notice += '\n';
    writeStderr(notice);
    writeStderr("unhandled exception: " + callbackErrorText(error) + "\n");
  } catch (...) {
    // stderr is gone; the status still tells.
  }
  exitProcess(1);
}

namespace windowCallbacks {

void useGlCalls(GlCalls& gl) { glSlot = &gl; }

ViewerState& installViewerState(ViewerState viewer) {
  viewerSlot = std::move(viewer);
  return *viewerSlot;
}
ViewerState& viewerState() { return *viewerSlot; }
void installIdleState(const IdleState& idle) { idleSlot = idle; }
void installKeyState(const KeyState& keys) { keySlot = keys; }

void display() {
  guarded([] { drawFrame(*glSlot, *viewerSlot); });
}
void idle() {
  guarded([] { handleIdle(*glSlot, *idleSlot); });
}
void reshape(int width, int height) {
  guarded([&] { handleReshape(width, height); });
}
void keyboard(unsigned char key, int, int) {
  guarded([&] { handleKey(*glSlot, *keySlot, key); });
}
void visibility(int visibility) {
  guarded([&] { handleVisibility(*glSlot, visibility); });
}
void close() {
  guarded([] { handleWindowClose(*keySlot); });
}

}  // namespace windowCallbacks
