#pragma once
// The exact tests between points and circles, and the one rule for normalising.
#include <cmath>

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

inline constexpr double normaliseThreshold = 1e-05;

/// `v` scaled to unit length, or `v` itself when shorter than normaliseThreshold.
inline Vec2 normaliseOrKeep(Vec2 v) {
  const double len = std::sqrt(v.x * v.x + v.y * v.y);
  if (len < normaliseThreshold) return v;
  const double inv = 1.0 / len;
  return Vec2{v.x * inv, v.y * inv};
}
