/*
 * Turns an obstacle into a display list that holds a triangle fan, and hands its colour back
 * separately because the list sets none. Inputs are narrowed to float first, the products are then
 * worked out in double, and each result is narrowed again. The unit circle is computed once and
 * scaled for each disc.
 */
#include "viewer/circle_list.h"

#include <cfenv>
#include <cmath>
#include <variant>

#include "viewer/gl_calls.h"

namespace {

struct Disc {
  Vec2 centre;
  double radius = 0.0;
  Colour colour;
};

// What is neither crater nor boulder counts as the home, whose circle comes from the constant
// homeCircle and not from the obstacle.
Disc discOf(const Obstacle& obstacle) {
  if (const auto* crater = std::get_if<Crater>(&obstacle)) {
    return {crater->circle.centre, crater->circle.radius, {0.5F, 0.25F, 0.0F}};
  }
  if (const auto* boulder = std::get_if<Boulder>(&obstacle)) {
    return {boulder->circle.centre, boulder->circle.radius, {0.4F, 0.4F, 0.4F}};
  }
  return {homeCircle.centre, homeCircle.radius, {0.0F, 1.0F, 0.0F}};
}

// Turns each point by 18 degrees to get the next, so rounding carries along the chain; the second
// point is about (0.951, 0.309).
std::array<FloatPair, circleSegments> rotationPoints() {
  const double piFloat = static_cast<double>(3.1415927F);
  const double stepAngle = 2.0 * piFloat / circleSegments;
  const double s = static_cast<float>(std::sin(stepAngle));
  const double c = static_cast<float>(std::cos(stepAngle));
  std::array<FloatPair, circleSegments> points{};
  points[0] = {1.0F, 0.0F};
  // The last pass has k = 18 and fills points[19].
  for (int k = 0; k + 1 < circleSegments; ++k) {
    const double x = points[k].x;
    const double y = points[k].y;
    points[k + 1] = {static_cast<float>(c * x - s * y), static_cast<float>(s * x + c * y)};
  }
  return points;
}

}  // namespace

float nearestFloat(double value) {
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  // The volatiles keep the conversion between the two mode changes.
  volatile double in = value;
  volatile float out = static_cast<float>(in);
  std::fesetround(mode);
  return out;
}

FloatPair toFloatPair(Vec2 point) { return {nearestFloat(point.x), nearestFloat(point.y)}; }

const std::array<FloatPair, circleSegments>& unitCirclePoints() {
  static const std::array<FloatPair, circleSegments> points = rotationPoints();
  return points;
}

Colour compileCircle(GlCalls& gl, unsigned listId, const Obstacle& obstacle) {
  gl.newList(listId, glcall::compile);
  const Disc disc = discOf(obstacle);
  const FloatPair centre = toFloatPair(disc.centre);
  const double cx = centre.x;
  const double cy = centre.y;
  const double r = nearestFloat(disc.radius);
  // With centre (10, 5) and r = 2, the unit point (0, 1) gives (10, 7).
  const auto rim = [&](FloatPair unit) {
    gl.vertex2f(static_cast<float>(cx + r * unit.x), static_cast<float>(cy + r * unit.y));
  };
  gl.begin(glcall::triangleFan);
  gl.vertex2f(centre.x, centre.y);
  for (const FloatPair& unit : unitCirclePoints()) rim(unit);
  rim({1.0F, 0.0F});  // closes on the constant, not on a twentieth rotation
  gl.end();
  const Colour colour = disc.colour;
  gl.endList();
  return colour;
}
