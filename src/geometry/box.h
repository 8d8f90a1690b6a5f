#pragma once
// The boxes of the obstacle index: every bound widened by the index's slack. Inline, as
// the queries build one per step of every body.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "geometry/shapes.h"
#include "geometry/slack.h"

/// An axis-aligned box; one with a NaN bound meets no cell of the grid.
struct Box {
  double minX = 0.0;
  double minY = 0.0;
  double maxX = 0.0;
  double maxY = 0.0;
};

/// The box that meets every cell of a grid.
inline constexpr Box everywhere{-std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::infinity()};

/// Widens [low, high] to hold v ± reach and the rounding of the box's own ends.
inline void widen(double v, double reach, double& low, double& high) {
  const double pad = reach + indexEndSlack * (std::fabs(v) + reach);
  low = std::min(low, v - pad);
  high = std::max(high, v + pad);
}

/// The box of a body of `radius` (never negative) centred at `centre`, widened by the
/// index's slack. It holds the body only: an obstacle's own radius is in the box the grid
/// files it under (this box of its circle), and an exact test can hold only where they meet.
inline Box discQueryBox(Vec2 centre, double radius) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double reach = indexReach(radius);
  Box box{inf, inf, -inf, -inf};
  widen(centre.x, reach, box.minX, box.maxX);
  widen(centre.y, reach, box.minY, box.maxY);
  // A NaN centre leaves the box inverted, which meets no cell.
  return box;
}

/// The same for every point of the segment from `from` to `to` (both finite).
inline Box segmentQueryBox(Vec2 from, Vec2 to, double radius) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double length = std::fabs(to.x - from.x) + std::fabs(to.y - from.y);
  const double reach = indexReach(radius) + indexReachSlack * length;
  Box box{inf, inf, -inf, -inf};
  widen(from.x, reach, box.minX, box.maxX);
  widen(from.y, reach, box.minY, box.maxY);
  widen(to.x, reach, box.minX, box.maxX);
  widen(to.y, reach, box.minY, box.maxY);
  return box;
}

/// The box of the segment a ray covers within `reach` of `from`, where the rounding of
/// its entry into a circle is bounded: a start and an end within indexedLimit and a
/// direction neither tiny nor long. Nothing otherwise.
inline std::optional<Box> rayQueryBox(const Vec2& from, const Vec2& direction, double reach,
                                      double radius) {
  const Vec2 d = direction;
  const double a = d.x * d.x + d.y * d.y;
  if (!(a >= rayDirectionMin && a <= rayDirectionMax)) return std::nullopt;
  const Vec2 end{from.x + reach * d.x, from.y + reach * d.y};
  const double coordinates[4] = {from.x, from.y, end.x, end.y};
  for (double v : coordinates) {
    if (!(std::fabs(v) <= indexedLimit)) return std::nullopt;
  }
  return segmentQueryBox(from, end, radius);
}
