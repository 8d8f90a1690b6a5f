#pragma once
// How far the two broad phases widen their bounds beyond the exact tests they stand for,
// side by side: each bound must hold every case its exact test accepts, rounding included.
#include <cmath>
#include <limits>

#include "geometry/shapes.h"

// The obstacle index. Every exact test compares rounded squares (or, for the look-ahead,
// a rounded discriminant), so the boxes are widened well beyond their rounding: by a
// relative 1e-6 of the radius and the segment's length, 1e-12 of the coordinates for the
// box's own ends, and 1e-150 for squares that underflow. A negative radius reaches as far
// as its magnitude, and a sum of radii no farther than the sum of their magnitudes.
inline constexpr double indexReachSlack = 1e-6;
inline constexpr double indexEndSlack = 1e-12;
inline constexpr double indexUnderflowSlack = 1e-150;
/// Beyond this a square may overflow, so no box bounds what the exact tests accept.
inline constexpr double indexedLimit = 1e150;
/// A ray's squared direction length within which the rounding of its entry is bounded.
inline constexpr double rayDirectionMin = 1e-200;
inline constexpr double rayDirectionMax = 4.0;

/// How far from its centre an obstacle of `radius` (never negative) may be met.
inline double indexReach(double radius) {
  return radius * (1.0 + indexReachSlack) + indexUnderflowSlack;
}

// The occlusion filter. A boulder hides a candidate only where the line of sight enters
// it less than the candidate's radius rO from the rover, so in exact arithmetic only a
// boulder with |m| - |rB| < rO can hide it. Rounding strays furthest where the sight
// grazes the circle: an error of a few ulps of (|m| + |rB|)^2 in b^2 - 4ac moves t by up to
// about sqrt(50 u) (|m| + |rB|) with u = 2^-53, some 1e-7 of it (3e-8 seen). The slack,
// 2^-20 of |m| + |rB| and of rO, is ten times that. The floor covers squares that
// underflow: their error, some 2^-1074, moves t by less than the floor unless |m| + |rB|
// is below it, and then so is |m| - |rB|. The key's share alone is over ten times the
// entry's worst rounding, so no input needs the reach's share of rO: it is kept as a
// margin that costs nothing.
inline constexpr double occlusionReachSlack = 0x1p-20;
inline constexpr double occlusionReachFloor = 0x1p-399;

/// How near `eye` a boulder's circle comes, less the slack.
inline double occlusionKey(const Circle& circle, Vec2 eye) {
  const Vec2 m{eye.x - circle.centre.x, eye.y - circle.centre.y};
  const double distance = std::sqrt(m.x * m.x + m.y * m.y);
  const double radius = std::fabs(circle.radius);
  return distance - radius - occlusionReachSlack * (distance + radius);
}

/// The largest key of a boulder that may hide a candidate of `radius`, seen along a
/// unit sight or (when it was too short to normalise) along the unscaled one.
inline double occlusionReach(double radius, bool unitSight) {
  if (!(radius > 0.0)) return 0.0;  // t >= 0 and t < rO need rO > 0
  // An unnormalised sight has a tiny a whose products may underflow and give t = 0
  // for a boulder far away in units of |d|: such a candidate tests every boulder.
  if (!unitSight) return std::numeric_limits<double>::infinity();
  return radius + occlusionReachSlack * radius + occlusionReachFloor;
}
