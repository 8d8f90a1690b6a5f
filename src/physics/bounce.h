#pragma once
// Contact tests and bounces off the walls and off circles. All pure.
#include <optional>

#include "mapfile/world.h"
#include "martians/martian.h"  // martianRadius

constexpr double roverRadius = 0.5;
constexpr double bounceFactor = 1.5;
constexpr double bounceMargin = 0.1;
constexpr double normaliseThreshold = 1e-05;

/// Both coordinates of a body's centre stay within ±limit.
struct WallLimit {
  double limit = 0.0;
};

/// The wall limit of every body: halfSize - roverRadius (Martians included).
WallLimit makeWallLimit(double halfSize);

/// Strict: circles whose centres are exactly radiusA + radiusB apart do not touch.
bool circlesTouch(Vec2 centreA, double radiusA, Vec2 centreB, double radiusB);

/// Strict: a point on the rim is outside.
bool insideCircle(Vec2 point, const Circle& circle);

/// `v` scaled to unit length, or `v` itself when shorter than normaliseThreshold.
Vec2 normaliseOrKeep(Vec2 v);

/// The pose reflected off `normal` and pushed penetration + bounceMargin along it.
Pose applyBounce(const Pose& pose, Vec2 normal, double penetration);

/// The pose bounced off the first wall passed (x walls first), or nothing inside the walls.
std::optional<Pose> bounceOffWalls(const Pose& pose, const WallLimit& walls);

/// The pose bounced off `obstacle`; callers test circlesTouch first.
Pose bounceOffCircle(const Pose& pose, double bodyRadius, const Circle& obstacle);
