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

/// The box outside which no exact test of a body of `radius` (never negative) centred at
/// `centre` can hold against an indexed obstacle, the obstacle's own radius included.
Box discQueryBox(Vec2 centre, double radius);

/// The same for every point of the segment from `from` to `to` (both finite).
Box segmentQueryBox(Vec2 from, Vec2 to, double radius);

/// The box of the segment a ray covers within `reach` of `from`, where the rounding of
/// its entry into a circle is bounded: a start and an end within indexedLimit and a
/// direction neither tiny nor long. Nothing otherwise.
std::optional<Box> rayQueryBox(Vec2 from, Vec2 direction, double reach, double radius);
