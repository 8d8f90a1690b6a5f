/*
 * Stands in for the GL and GLUT layer in tests: calls are appended to one log instead of reaching
 * a graphics library. The logged overrides go through one private helper that keeps name, numbers
 * and text, and tests read the log back as bare names or as printable lines. Registered callbacks
 * land in public pointers, so a test plays the window system by calling them itself. The main loop
 * does not block: it runs an optional hook and then throws, unless told to return. Clearing the
 * log between phases lets a test look at one phase alone.
 */
#pragma once
// GL calls that draw nothing and keep a log, so tests can check what was called in which order.
#include <cstdio>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "viewer/gl_calls.h"

struct GlCall {
  std::string name;
  // A double holds a 32-bit int or a float without loss, so tests can compare these with ==.
  std::vector<double> args;  // every float, int and enum argument, exactly
  // Also holds "wrong font" when a character is drawn with a foreign font handle.
  std::string text;          // the title of createWindow, the argv of init
};

/// What mainLoop throws, so a test can look at the state the loop was entered with.
struct MainLoopEntered : std::runtime_error {
  MainLoopEntered() : std::runtime_error("main loop entered") {}
};

class RecordingGl final : public GlCalls {
 public:
  std::vector<GlCall> calls;
  std::deque<unsigned> listIds;  // what genLists hands out first; then 1, 2, 3, ...
  // False makes mainLoop() throw, which hands control back to the test; true lets it return as if
  // the loop had ended.
  bool mainLoopReturns = false;
  // Runs while the code under test is still inside mainLoop(); may stay empty.
  std::function<void()> onMainLoop;

  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const GlCall& call : calls) result.push_back(call.name);
    return result;
  }
  /// The calls as "name a b c" lines, numbers in shortest round-trip form.
  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    for (const GlCall& call : calls) {
      std::string line = call.name;
      for (double arg : call.args) {
        char text[40];
        // Nine significant digits tell any two floats apart, and trailing zeros are dropped: 30.0
        // prints as 30, but 0.1F prints as 0.100000001.
        std::snprintf(text, sizeof text, " %.9g", arg);
        line += text;
      }
      // Without text there is no trailing space, so a bare call compares equal to just its name.
      if (!call.text.empty()) line += " " + call.text;
      result.push_back(line);
    }
    return result;
  }

  void init(int* argc, char** argv) override {
    std::string text;
    // Joins the arguments with "|", so an empty one still shows: "./server", "-v", "" gives
    // "./server|-v|".
    for (int i = 0; i < *argc; ++i) text += std::string(i == 0 ? "" : "|") + argv[i];
    record("glutInit", {static_cast<double>(*argc)}, text);
    // Reads the element after the last argument, so the caller's array needs argc + 1 entries.
    argvEndsWithNull = argv[*argc] == nullptr;
  }
  bool argvEndsWithNull = false;

  void initDisplayMode(unsigned mode) override { record("glutInitDisplayMode", {double(mode)}); }
  void initWindowSize(int width, int height) override {
    record("glutInitWindowSize", {double(width), double(height)});
  }
  int createWindow(const char* title) override {
    record("glutCreateWindow", {}, title);
    return 1;
  }
  void displayFunc(void (*callback)()) override {
    display = callback;
    record("glutDisplayFunc");
  }
  void idleFunc(void (*callback)()) override {
    idle = callback;
    record("glutIdleFunc");
  }
  void reshapeFunc(void (*callback)(int, int)) override {
    reshape = callback;
    record("glutReshapeFunc");
  }
  void keyboardFunc(void (*callback)(unsigned char, int, int)) override {
    keyboard = callback;
    record("glutKeyboardFunc");
  }
  void visibilityFunc(void (*callback)(int)) override {
    visibility = callback;
    record("glutVisibilityFunc");
  }
  void closeFunc(void (*callback)()) override {
    close = callback;
    record("glutCloseFunc");
  }
  void mainLoop() override {
    record("glutMainLoop");
    // The call is logged before the hook runs, so the hook already sees glutMainLoop as the last
    // entry, and the throw comes after both.
    if (onMainLoop) onMainLoop();
    if (!mainLoopReturns) throw MainLoopEntered();
  }
  void postRedisplay() override { record("glutPostRedisplay"); }
  void swapBuffers() override { record("glutSwapBuffers"); }
  // Not logged, so asking for the font leaves no trace in the expected call lists.
  void* helvetica12() override { return &font; }
  void bitmapCharacter(void* fontHandle, int character) override {
    record("glutBitmapCharacter", {double(character)}, fontHandle == &font ? "" : "wrong font");
  }
  void ortho2D(double left, double right, double bottom, double top) override {
    record("gluOrtho2D", {left, right, bottom, top});
  }
  void lookAt(double eyeX, double eyeY, double eyeZ, double centreX, double centreY,
              double centreZ, double upX, double upY, double upZ) override {
    record("gluLookAt", {eyeX, eyeY, eyeZ, centreX, centreY, centreZ, upX, upY, upZ});
  }
  void matrixMode(unsigned mode) override { record("glMatrixMode", {double(mode)}); }
  void loadIdentity() override { record("glLoadIdentity"); }
  void pushMatrix() override { record("glPushMatrix"); }
  void popMatrix() override { record("glPopMatrix"); }
  void ortho(double left, double right, double bottom, double top, double nearZ,
             double farZ) override {
    record("glOrtho", {left, right, bottom, top, nearZ, farZ});
  }
  void viewport(int x, int y, int width, int height) override {
    record("glViewport", {double(x), double(y), double(width), double(height)});
  }
  void shadeModel(unsigned mode) override { record("glShadeModel", {double(mode)}); }
  void disable(unsigned capability) override { record("glDisable", {double(capability)}); }
  void clearColour(float red, float green, float blue, float alpha) override {
    record("glClearColor", {red, green, blue, alpha});
  }
  void clear(unsigned mask) override { record("glClear", {double(mask)}); }
  void polygonMode(unsigned face, unsigned mode) override {
    record("glPolygonMode", {double(face), double(mode)});
  }
  void begin(unsigned mode) override { record("glBegin", {double(mode)}); }
  void end() override { record("glEnd"); }
  void vertex2f(float x, float y) override { record("glVertex2f", {x, y}); }
  void colour3f(float red, float green, float blue) override {
    record("glColor3f", {red, green, blue});
  }
  void colour4f(float red, float green, float blue, float alpha) override {
    record("glColor4f", {red, green, blue, alpha});
  }
  void rasterPos2i(int x, int y) override { record("glRasterPos2i", {double(x), double(y)}); }
  unsigned genLists(int range) override {
    // The counter advances on every call, even when listIds supplies the id: with listIds {10},
    // the first call returns 10 and the second returns 2.
    unsigned id = nextId_++;
    if (!listIds.empty()) {
      id = listIds.front();
      listIds.pop_front();
    }
    record("glGenLists", {double(range)});
    return id;
  }
  void newList(unsigned list, unsigned mode) override {
    record("glNewList", {double(list), double(mode)});
  }
  void endList() override { record("glEndList"); }
  void callList(unsigned list) override { record("glCallList", {double(list)}); }

  // This pointer and the five below are null until the matching registration call, so a test must
  // register before calling one. Registering again replaces the pointer and adds another log
  // entry.
  void (*display)() = nullptr;
  void (*idle)() = nullptr;
  void (*reshape)(int, int) = nullptr;
  void (*keyboard)(unsigned char, int, int) = nullptr;
  void (*visibility)(int) = nullptr;
  void (*close)() = nullptr;

 private:
  // Callers write double(...) around integers because a braced list of doubles rejects the
  // narrowing conversion from a non-constant int; floats widen without a cast.
  void record(std::string name, std::vector<double> args = {}, std::string text = "") {
    calls.push_back({std::move(name), std::move(args), std::move(text)});
  }
  // Only its address matters: it serves as the font handle, unique to this recorder, and the value
  // is not read.
  int font = 0;
  unsigned nextId_ = 1;
};
