#pragma once
// The filled discs of the home, the craters and the boulders, one display list each.
#include <array>

#include "mapfile/world.h"

class GlCalls;

struct Colour {
  float red = 0.0F;
  float green = 0.0F;
  float blue = 0.0F;
  bool operator==(const Colour&) const = default;
};

struct FloatPair {
  float x = 0.0F;
  float y = 0.0F;
  bool operator==(const FloatPair&) const = default;
};

inline constexpr int circleSegments = 20;

/// The float nearest to `value`, ties to even, whatever rounding mode is in force,
/// which it leaves as it found it.
float nearestFloat(double value);

/// nearestFloat of each coordinate.
FloatPair toFloatPair(Vec2 point);

/// P0..P19 of the unit circle by the float rotation recurrence, counter-clockwise from (1, 0).
const std::array<FloatPair, circleSegments>& unitCirclePoints();

/// Compiles the obstacle's disc into `listId` (fresh from glGenLists, non-zero) as a
/// 20-triangle fan with no colour in it, and returns the colour of its kind.
Colour compileCircle(GlCalls& gl, unsigned listId, const Obstacle& obstacle);
