#pragma once
// Bounces off the walls and off circles. All pure.
#include <optional>

#include "geometry/contact.h"
#include "mapfile/world.h"

constexpr double bounceFactor = 1.5;
constexpr double bounceMargin = 0.1;

/// Both coordinates of a body's centre stay within ±limit.
struct WallLimit {
  double limit = 0.0;
};

/// The wall limit of every body: halfSize - roverRadius (Martians included).
WallLimit makeWallLimit(double halfSize);

/// The pose reflected off `normal` and pushed penetration + bounceMargin along it.
Pose applyBounce(const Pose& pose, Vec2 normal, double penetration);

/// The pose bounced off the first wall passed (x walls first), or nothing inside the walls.
std::optional<Pose> bounceOffWalls(const Pose& pose, const WallLimit& walls);

/// The pose bounced off `obstacle`; callers test circlesTouch first.
Pose bounceOffCircle(const Pose& pose, double bodyRadius, const Circle& obstacle);
