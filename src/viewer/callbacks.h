#pragma once
// The five GLUT callbacks (and the window manager's close), their states, and the
// report that ends the process when an error escapes one of them.
#include <exception>
#include <string>

#include "net/connection.h"
#include "platform/constants.h"
#include "platform/sim_time.h"

class Clock;
class EventQueue;
class GlCalls;
struct ServerState;
struct ViewerState;

struct IdleState {
  SimTime redisplayPeriod = 0;
  ServerState* state = nullptr;
  EventQueue* queue = nullptr;
  SimTime lastRedisplay = 0;  // the clock reading of the last redraw request
  Clock* clock = nullptr;
};

struct KeyState {
  Connection* connection = nullptr;  // the ServerState's own
  Clock* clock = nullptr;            // paces the closing wait
};

/// The longest pause of one idle call, so keys and window events wait no longer.
constexpr SimTime idleSleepCap = sleepThreshold;

/// Runs the due events, then asks for a redraw when more than redisplayPeriod had
/// passed by the reading taken before them, then sleeps until the first entry is due,
/// the next redraw or idleSleepCap, whichever comes first.
void handleIdle(GlCalls& gl, IdleState& idle);
/// q ends the connection (closeConnection: the closing wait, then both sockets) and exits 0;
/// any other key redraws.
void handleKey(GlCalls& gl, const KeyState& keys, unsigned char key);
void handleVisibility(GlCalls& gl, int visibility);
void handleReshape(int width, int height);
/// The window manager's close ends the process as q does.
[[noreturn]] void handleWindowClose(const KeyState& keys);

/// "Fail: " + message, "SysErr: " + text + " [" + errno name + "]", or the bare kind name.
std::string callbackErrorText(const std::exception_ptr& error);
/// The callback error line, "unhandled exception: " + the text, then exit status 1.
[[noreturn]] void reportCallbackError(const std::exception_ptr& error);

// GLUT passes no user data, so each entry point finds its state in a process-wide
// slot, filled before the callback is registered. No exception leaves an entry point.
namespace windowCallbacks {
void useGlCalls(GlCalls& gl);
ViewerState& installViewerState(ViewerState viewer);
ViewerState& viewerState();
void installIdleState(const IdleState& idle);
void installKeyState(const KeyState& keys);

void display();
void idle();
void reshape(int width, int height);
void keyboard(unsigned char key, int x, int y);
void visibility(int visibility);
void close();
}  // namespace windowCallbacks
