/*
 * Builds the padded boxes with which a disc, a segment or a ray is looked up in the obstacle grid.
 * A ray is first checked for range, then handled as the segment it covers, and that segment's box
 * is the first end's box stretched over the second.
 */
#include "geometry/box.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/slack.h"

namespace {

void widen(double v, double reach, double& low, double& high) {
  const double pad = reach + indexEndSlack * (std::fabs(v) + reach);
  low = std::min(low, v - pad);
  high = std::max(high, v + pad);
}

Box paddedBox(Vec2 centre, double reach) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Starting inverted lets the first widening set both bounds. With a NaN, std::min and std::max
  // keep their first argument, so the bounds stay as they are.
  Box box{inf, inf, -inf, -inf};
  widen(centre.x, reach, box.minX, box.maxX);
  widen(centre.y, reach, box.minY, box.maxY);
  // A NaN centre leaves the box inverted, which meets no cell.
  return box;
}

}  // namespace

Box discQueryBox(Vec2 centre, double radius) { return paddedBox(centre, indexReach(radius)); }

Box segmentQueryBox(Vec2 from, Vec2 to, double radius) {
  const double length = std::fabs(to.x - from.x) + std::fabs(to.y - from.y);
  const double reach = indexReach(radius) + indexReachSlack * length;
  Box box = paddedBox(from, reach);
  widen(to.x, reach, box.minX, box.maxX);
  widen(to.y, reach, box.minY, box.maxY);
  return box;
}

std::optional<Box> rayQueryBox(Vec2 from, Vec2 direction, double reach, double radius) {
  const Vec2 d = direction;
  const double a = d.x * d.x + d.y * d.y;
  // Written as a negated range test so that a NaN is refused too.
  if (!(a >= rayDirectionMin && a <= rayDirectionMax)) return std::nullopt;
  const Vec2 end{from.x + reach * d.x, from.y + reach * d.y};
  const double coordinates[4] = {from.x, from.y, end.x, end.y};
  for (double v : coordinates) {
    if (!(std::fabs(v) <= indexedLimit)) return std::nullopt;
  }
  return segmentQueryBox(from, end, radius);
}
