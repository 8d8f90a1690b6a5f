#pragma once
// The exact tests between points, rays and circles, and the one rule for normalising.
#include <cmath>
#include <limits>

#include "geometry/shapes.h"

/// Strict: circles whose centres are exactly radiusA + radiusB apart do not touch.
inline bool circlesTouch(Vec2 centreA, double radiusA, Vec2 centreB, double radiusB) {
  const double dx = centreA.x - centreB.x;
  const double dy = centreA.y - centreB.y;
  const double reach = radiusA + radiusB;
  return dx * dx + dy * dy < reach * reach;
}

/// Strict: a point on the rim is outside.
inline bool insideCircle(Vec2 point, const Circle& circle) {
  const double dx = point.x - circle.centre.x;
  const double dy = point.y - circle.centre.y;
  return dx * dx + dy * dy < circle.radius * circle.radius;
}

/// Where the ray from `from` along `direction` enters `circle`, in units of the
/// direction's length, or NaN when it enters nowhere ahead (from inside included).
inline double rayEntry(Vec2 from, Vec2 direction, const Circle& circle) {
  constexpr double none = std::numeric_limits<double>::quiet_NaN();
  const double qx = from.x - circle.centre.x;
  const double qy = from.y - circle.centre.y;
  const Vec2 d = direction;
  const double a = d.x * d.x + d.y * d.y;
  const double b = 2.0 * (d.x * qx + d.y * qy);
  const double c = (qx * qx + qy * qy) - circle.radius * circle.radius;
  const double disc = b * b - 4.0 * a * c;
  if (disc < 0.0) return none;
  const double t = (-b - std::sqrt(disc)) / (2.0 * a);
  // Behind, or `from` is inside the circle.
  if (t < 0.0) return none;
  return t;
}

/// A vector shorter than this is kept as it is rather than scaled to unit length.
inline constexpr double normaliseThreshold = 1e-05;

struct Normalised {
  Vec2 vector;
  bool unit = false;  // false: shorter than normaliseThreshold, kept as it was
};

inline Normalised normaliseUnlessShort(Vec2 v) {
  const double len = std::sqrt(v.x * v.x + v.y * v.y);
  if (len < normaliseThreshold) return {v, false};
  const double inv = 1.0 / len;
  return {Vec2{v.x * inv, v.y * inv}, true};
}

inline Vec2 normaliseOrKeep(Vec2 v) { return normaliseUnlessShort(v).vector; }
