/*
 * Paints a whole picture from back to front and swaps the buffers at the end. Only the colour
 * buffer is cleared, so the order of the calls is the layering: later shapes cover earlier ones.
 * Two geometry functions turn a pose into vertices, and the drawing helpers send them through
 * GlCalls. The world shapes rely on the matrices set up with the window, which the text step
 * replaces and then restores.
 */
#include "viewer/frame.h"

#include <cmath>
#include <string>
#include <variant>

#include "martians/martian.h"
#include "viewer/gl_calls.h"
#include "viewer/status_text.h"
#include "viewer/viewer_state.h"

namespace {

constexpr int textLeft = 605;
// Window pixels counted from the bottom edge: the first line sits at 592, the second at 580.
constexpr int textTop = 592;
constexpr int lineHeight = 12;

void vertex(GlCalls& gl, FloatPair point) { gl.vertex2f(point.x, point.y); }

void drawTriangle(GlCalls& gl, const Pose& pose, float length, float baseRatio) {
  gl.begin(glcall::triangles);
  for (const FloatPair& point : bodyTriangle(pose, length, baseRatio)) vertex(gl, point);
  gl.end();
}

void drawField(GlCalls& gl, const ViewerState& viewer) {
  gl.begin(glcall::quads);
  gl.colour3f(0.75F, 0.75F, 0.75F);
  // Runs top left, bottom left, bottom right, top right, which is counter-clockwise and so
  // front-facing, the side drawFrame sets to filled.
  gl.vertex2f(viewer.fieldLeft, viewer.fieldTop);
  gl.vertex2f(viewer.fieldLeft, viewer.fieldBottom);
  gl.vertex2f(viewer.fieldRight, viewer.fieldBottom);
  gl.vertex2f(viewer.fieldRight, viewer.fieldTop);
  gl.end();
}

void drawSceneObject(GlCalls& gl, const ViewerState& viewer, const SceneObject& object) {
  // The flag is read through the shared pointer at each draw, so a change shows in the next frame
  // without rebuilding the scene.
  const float alpha = *object.visible != 0 ? 1.0F : 0.5F;
  gl.colour4f(object.colour.red, object.colour.green, object.colour.blue, alpha);
  if (const auto* martian = std::get_if<MartianObject>(&object.object)) {
    // A Martian is drawn from its current pose. Its listId is never called, as nothing is compiled
    // under it.
    drawTriangle(gl, martian->martian->pose, viewer.martianMarker, viewer.triangleBaseRatio);
    return;
  }
  // The list contains no colour, so the one set above applies to the whole disc.
  gl.callList(object.listId);
}

void drawStatusText(GlCalls& gl, const ViewerState& viewer) {
  gl.viewport(0, 0, windowWidth, windowHeight);
  // Must come before rasterPos2i, which latches the current colour for the bitmaps that follow.
  gl.colour3f(0.0F, 0.8F, 1.0F);
  const std::vector<std::string> lines =
      statusLines(*viewer.results, 1, *viewer.runStart, *viewer.lastStepTime, viewer.runCount);
  gl.matrixMode(glcall::projection);
  gl.pushMatrix();
  gl.loadIdentity();
  // One unit is now one pixel of the window, so textLeft and textTop can be used as they are.
  gl.ortho(0, windowWidth, 0, windowHeight, -1, 1);
  gl.matrixMode(glcall::modelView);
  gl.pushMatrix();
  gl.loadIdentity();
  int y = textTop;
  for (const std::string& line : lines) {
    gl.rasterPos2i(textLeft, y);
    // The cast keeps bytes from 0x80 up from turning into negative character codes.
    for (const char byte : line) gl.bitmapCharacter(viewer.font, static_cast<unsigned char>(byte));
    y -= lineHeight;  // at most runCount + 1 lines, so this cannot run away
  }
  // Pops the model-view stack, which is still the selected one; the projection stack needs its own
  // mode switch first.
  gl.popMatrix();
  gl.matrixMode(glcall::projection);
  gl.popMatrix();
}

}  // namespace

// The centre lies `offset` along the heading from the body, not on the body itself.
std::vector<FloatPair> ellipseFan(const Pose& pose, const ViewEllipse& ellipse) {
  const Vec2 centre{pose.pos.x + ellipse.offset * pose.dirVec.x,
                    pose.pos.y + ellipse.offset * pose.dirVec.y};
  const FloatPair c = toFloatPair(centre);
  const double a = static_cast<float>(ellipse.along);
  const double b = static_cast<float>(ellipse.across);
  const float heading = static_cast<float>(ellipse.degToRad * pose.heading);
  const double sinH = static_cast<float>(std::sin(static_cast<double>(heading)));
  const double cosH = static_cast<float>(std::cos(static_cast<double>(heading)));
  const float step = 2.0F * 3.1415927F / static_cast<float>(ellipseSegments);
  // Point k lies k * 10 degrees round the ellipse, which is then turned by the heading. At heading
  // 0, rim(0) is (c.x + a, c.y).
  const auto rim = [&](int k) {
    const double t = static_cast<float>(k) * step;
    const double cosT = std::cos(t);
    const double sinT = std::sin(t);
    return FloatPair{static_cast<float>(c.x + a * cosT * cosH - b * sinT * sinH),
                     static_cast<float>(c.y + a * cosT * sinH + b * sinT * cosH)};
  };
  std::vector<FloatPair> fan{c, rim(0)};
  // Counting down from 35 gives the clockwise order, and k = 0 repeats the tip exactly, which
  // closes the fan.
  for (int k = ellipseSegments - 1; k >= 0; --k) fan.push_back(rim(k));
  return fan;
}

// At (0, 0) facing (1, 0), with length 2 and baseRatio 0.5, the apex is (2, 0) and the base ends
// are (-1, 2) and (-1, -2). The base is thus twice `length` wide, whatever the ratio.
std::array<FloatPair, 3> bodyTriangle(const Pose& pose, float length, float baseRatio) {
  const FloatPair p = toFloatPair(pose.pos);
  const FloatPair d = toFloatPair(pose.dirVec);
  const double px = p.x;
  const double py = p.y;
  const double ldx = static_cast<float>(static_cast<double>(length) * d.x);
  const double ldy = static_cast<float>(static_cast<double>(length) * d.y);
  const double baseLength = static_cast<double>(baseRatio) * length;
  const double wldx = static_cast<float>(baseLength * d.x);
  const double wldy = static_cast<float>(baseLength * d.y);
  return {{
      {static_cast<float>(px + ldx), static_cast<float>(py + ldy)},
      {static_cast<float>(px - wldx - ldy), static_cast<float>(py - wldy + ldx)},
      {static_cast<float>(px - wldx + ldy), static_cast<float>(py - wldy - ldx)},
  }};
}

void drawFrame(GlCalls& gl, const ViewerState& viewer) {
  const Pose rover = viewer.world->vehiclePose;
  gl.shadeModel(glcall::flat);
  gl.disable(glcall::cullFace);
  gl.clearColour(0.0F, 0.0F, 0.0F, 1.0F);
  gl.clear(glcall::colourBufferBit);
  // Needed in each frame, since drawStatusText leaves the viewport at the full window.
  gl.viewport(2, 2, fieldPixels, fieldPixels);
  gl.polygonMode(glcall::front, glcall::fill);
  drawField(gl, viewer);
  gl.colour3f(1.0F, 1.0F, 1.0F);
  gl.begin(glcall::triangleFan);
  for (const FloatPair& point : ellipseFan(rover, viewer.viewEllipse)) vertex(gl, point);
  gl.end();
  for (const SceneObject& object : viewer.scene) drawSceneObject(gl, viewer, object);
  gl.colour3f(0.25F, 0.5F, 0.0F);
  drawTriangle(gl, rover, viewer.roverMarker, viewer.triangleBaseRatio);
  drawStatusText(gl, viewer);
  gl.swapBuffers();
}
