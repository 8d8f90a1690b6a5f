#pragma once
// Every OpenGL, GLU and GLUT call the viewer makes, behind one interface, so the
// order of the calls can be checked without a display.
namespace glcall {
// Values of the GL and GLUT constants the viewer passes, so callers need no GL headers.
inline constexpr unsigned triangles = 0x0004;
inline constexpr unsigned triangleFan = 0x0006;
inline constexpr unsigned quads = 0x0007;
inline constexpr unsigned front = 0x0404;
inline constexpr unsigned cullFace = 0x0B44;
inline constexpr unsigned fill = 0x1B02;
inline constexpr unsigned flat = 0x1D00;
inline constexpr unsigned compile = 0x1300;
inline constexpr unsigned modelView = 0x1700;
inline constexpr unsigned projection = 0x1701;
inline constexpr unsigned colourBufferBit = 0x00004000;
inline constexpr unsigned displayDoubleAlpha = 2 | 8;  // GLUT_DOUBLE | GLUT_ALPHA
inline constexpr int visible = 1;                      // GLUT_VISIBLE
}  // namespace glcall

class GlCalls {
 public:
  virtual ~GlCalls() = default;

  // GLUT: start, window, callbacks, loop.
  virtual void init(int* argc, char** argv) = 0;
  virtual void initDisplayMode(unsigned mode) = 0;
  virtual void initWindowSize(int width, int height) = 0;
  virtual int createWindow(const char* title) = 0;
  virtual void displayFunc(void (*callback)()) = 0;
  virtual void idleFunc(void (*callback)()) = 0;
  virtual void reshapeFunc(void (*callback)(int width, int height)) = 0;
  virtual void keyboardFunc(void (*callback)(unsigned char key, int x, int y)) = 0;
  virtual void visibilityFunc(void (*callback)(int state)) = 0;
  /// Also makes a window-manager close leave the exit to `callback`.
  virtual void closeFunc(void (*callback)()) = 0;
  virtual void mainLoop() = 0;
  virtual void postRedisplay() = 0;
  virtual void swapBuffers() = 0;
  /// The handle of GLUT's 12-point Helvetica bitmap font.
  virtual void* helvetica12() = 0;
  virtual void bitmapCharacter(void* font, int character) = 0;

  // GLU.
  virtual void ortho2D(double left, double right, double bottom, double top) = 0;
  virtual void lookAt(double eyeX, double eyeY, double eyeZ, double centreX, double centreY,
                      double centreZ, double upX, double upY, double upZ) = 0;

  // OpenGL.
  virtual void matrixMode(unsigned mode) = 0;
  virtual void loadIdentity() = 0;
  virtual void pushMatrix() = 0;
  virtual void popMatrix() = 0;
  virtual void ortho(double left, double right, double bottom, double top, double nearZ,
                     double farZ) = 0;
  virtual void viewport(int x, int y, int width, int height) = 0;
  virtual void shadeModel(unsigned mode) = 0;
  virtual void disable(unsigned capability) = 0;
  virtual void clearColour(float red, float green, float blue, float alpha) = 0;
  virtual void clear(unsigned mask) = 0;
  virtual void polygonMode(unsigned face, unsigned mode) = 0;
  virtual void begin(unsigned mode) = 0;
  virtual void end() = 0;
  virtual void vertex2f(float x, float y) = 0;
  virtual void colour3f(float red, float green, float blue) = 0;
  virtual void colour4f(float red, float green, float blue, float alpha) = 0;
  virtual void rasterPos2i(int x, int y) = 0;
  virtual unsigned genLists(int range) = 0;
  virtual void newList(unsigned list, unsigned mode) = 0;
  virtual void endList() = 0;
  virtual void callList(unsigned list) = 0;
};

/// The calls forwarded to the real libraries.
GlCalls& realGlCalls();
