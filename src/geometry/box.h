#pragma once
// The boxes of the obstacle index: every bound widened by the index's slack.
#include <optional>

#include "geometry/shapes.h"

/// An axis-aligned box; one with a NaN bound meets no cell of the grid.
struct Box {
  double minX = 0.0;
  double minY = 0.0;
  double maxX = 0.0;
  double maxY = 0.0;
};

/// The box of a body of `radius` (never negative) centred at `centre`, widened by the
/// index's slack. It holds the body only: an obstacle's own radius is in the box the grid
/// files it under (this box of its circle), and an exact test can hold only where they meet.
Box discQueryBox(Vec2 centre, double radius);

/// The same for every point of the segment from `from` to `to` (both finite).
Box segmentQueryBox(Vec2 from, Vec2 to, double radius);

/// The box of the segment a ray covers within `reach` of `from`, where the rounding of
/// its entry into a circle is bounded: a start and an end within indexedLimit and a
/// direction neither tiny nor long. Nothing otherwise.
std::optional<Box> rayQueryBox(Vec2 from, Vec2 direction, double reach, double radius);
