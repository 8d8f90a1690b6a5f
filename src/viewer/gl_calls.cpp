/*
 * Passes the GlCalls methods on to GLUT, GLU and OpenGL with their arguments unchanged. The object
 * behind the interface holds no data; the state lives in the libraries, so the order of calls
 * matters. GLUT must be initialised before a window is created, and the drawing calls need the
 * context that the window brings. The constants that callers pass are compared with the library
 * headers at build time.
 */
#include "viewer/gl_calls.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

namespace {

// A wrong value in glcall stops the build here. A constant added there needs its own comparison in
// this list.
static_assert(glcall::triangles == GL_TRIANGLES && glcall::triangleFan == GL_TRIANGLE_FAN &&
              glcall::quads == GL_QUADS && glcall::front == GL_FRONT &&
              glcall::cullFace == GL_CULL_FACE && glcall::fill == GL_FILL &&
              glcall::flat == GL_FLAT && glcall::compile == GL_COMPILE &&
              glcall::modelView == GL_MODELVIEW && glcall::projection == GL_PROJECTION &&
              glcall::colourBufferBit == GL_COLOR_BUFFER_BIT &&
              glcall::displayDoubleAlpha == (GLUT_DOUBLE | GLUT_ALPHA) &&
              glcall::visible == GLUT_VISIBLE);

class RealGlCalls final : public GlCalls {
 public:
  // glutInit edits argc and argv in place, taking out the options it recognises.
  void init(int* argc, char** argv) override { glutInit(argc, argv); }
  void initDisplayMode(unsigned mode) override { glutInitDisplayMode(mode); }
  void initWindowSize(int width, int height) override { glutInitWindowSize(width, height); }
  // Also creates the OpenGL context and makes it current, so the gl functions below have something
  // to act on.
  int createWindow(const char* title) override { return glutCreateWindow(title); }
  void displayFunc(void (*callback)()) override { glutDisplayFunc(callback); }
  void idleFunc(void (*callback)()) override { glutIdleFunc(callback); }
  void reshapeFunc(void (*callback)(int, int)) override { glutReshapeFunc(callback); }
  void keyboardFunc(void (*callback)(unsigned char, int, int)) override {
    glutKeyboardFunc(callback);
  }
  void visibilityFunc(void (*callback)(int)) override { glutVisibilityFunc(callback); }
  void closeFunc(void (*callback)()) override {
    // freeglut's default would exit(0) itself after the callback, past our exit routine.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutCloseFunc(callback);
  }
  void mainLoop() override { glutMainLoop(); }
  // Only marks the window; several requests before the next pass of the loop lead to one display
  // callback.
  void postRedisplay() override { glutPostRedisplay(); }
  void swapBuffers() override { glutSwapBuffers(); }
  void* helvetica12() override { return GLUT_BITMAP_HELVETICA_12; }
  // Draws at the raster position and moves it on by the glyph's width, so a line of text needs a
  // single rasterPos2i.
  void bitmapCharacter(void* font, int character) override { glutBitmapCharacter(font, character); }

  void ortho2D(double left, double right, double bottom, double top) override {
    gluOrtho2D(left, right, bottom, top);
  }
  void lookAt(double eyeX, double eyeY, double eyeZ, double centreX, double centreY,
              double centreZ, double upX, double upY, double upZ) override {
    // Like gluOrtho2D and glOrtho, this multiplies the current matrix, so callers load the
    // identity first.
    gluLookAt(eyeX, eyeY, eyeZ, centreX, centreY, centreZ, upX, upY, upZ);
  }

  void matrixMode(unsigned mode) override { glMatrixMode(mode); }
  void loadIdentity() override { glLoadIdentity(); }
  void pushMatrix() override { glPushMatrix(); }
  void popMatrix() override { glPopMatrix(); }
  void ortho(double left, double right, double bottom, double top, double nearZ,
             double farZ) override {
    glOrtho(left, right, bottom, top, nearZ, farZ);
  }
  void viewport(int x, int y, int width, int height) override { glViewport(x, y, width, height); }
  void shadeModel(unsigned mode) override { glShadeModel(mode); }
  void disable(unsigned capability) override { glDisable(capability); }
  void clearColour(float red, float green, float blue, float alpha) override {
    glClearColor(red, green, blue, alpha);
  }
  void clear(unsigned mask) override { glClear(mask); }
  void polygonMode(unsigned face, unsigned mode) override { glPolygonMode(face, mode); }
  // Up to the matching end, OpenGL accepts only vertex and attribute calls such as colour; a
  // viewport or matrix change in between is an error.
  void begin(unsigned mode) override { glBegin(mode); }
  void end() override { glEnd(); }
  void vertex2f(float x, float y) override { glVertex2f(x, y); }
  void colour3f(float red, float green, float blue) override { glColor3f(red, green, blue); }
  void colour4f(float red, float green, float blue, float alpha) override {
    glColor4f(red, green, blue, alpha);
  }
  // The point goes through the current matrices; if it falls outside the view, the bitmaps after
  // it are not drawn.
  void rasterPos2i(int x, int y) override { glRasterPos2i(x, y); }
  unsigned genLists(int range) override { return glGenLists(range); }
  // In compile mode the commands up to endList are recorded and not executed.
  void newList(unsigned list, unsigned mode) override { glNewList(list, mode); }
  void endList() override { glEndList(); }
  void callList(unsigned list) override { glCallList(list); }
};

}  // namespace

// Built on the first call and alive until exit, so callbacks may keep the reference.
GlCalls& realGlCalls() {
  static RealGlCalls calls;
  return calls;
}
