/*
 * Turns a contact into a new pose: the velocity is reflected off a surface and the position is
 * pushed clear of it. bounceOffWalls and bounceOffCircle only work out a normal that points away
 * from the surface and a penetration depth, and applyBounce builds the pose from them. No state is
 * kept, so a bounce takes effect only when the caller stores the result.
 */
#include "physics/bounce.h"

#include <cmath>
#include <numbers>

#include "mapfile/heading.h"

WallLimit makeWallLimit(double halfSize) { return WallLimit{halfSize - roverRadius}; }

Pose applyBounce(const Pose& pose, Vec2 normal, double penetration) {
  const Vec2 vel{pose.speed * pose.dirVec.x, pose.speed * pose.dirVec.y};
  // Reflects even a body already moving away; the push-out below clears it.
  const double k = -bounceFactor * (normal.x * vel.x + normal.y * vel.y);
  // Only the part along the normal changes: velocity (-10, 4) against normal (1, 0) gives k = 15
  // and leaves (5, 4).
  const Vec2 bounced{vel.x + k * normal.x, vel.y + k * normal.y};
  const double speed = std::sqrt(bounced.x * bounced.x + bounced.y * bounced.y);
  const Vec2 dir = normaliseOrKeep(bounced);
  const double heading = normaliseHeading(std::atan2(dir.y, dir.x) * 180.0 / std::numbers::pi);
  const double push = penetration + bounceMargin;
  const Vec2 pos{pose.pos.x + push * normal.x, pose.pos.y + push * normal.y};
  return Pose{speed, 0.0, heading, pos, dir};
}

std::optional<Pose> bounceOffWalls(const Pose& pose, const WallLimit& walls) {
  const Vec2 p = pose.pos;
  const double limit = walls.limit;
  // A body past two walls in a corner is corrected on x alone by this call.
  if (p.x < -limit) return applyBounce(pose, Vec2{1.0, 0.0}, -limit - p.x);
  if (p.x > limit) return applyBounce(pose, Vec2{-1.0, 0.0}, p.x - limit);
  if (p.y < -limit) return applyBounce(pose, Vec2{0.0, 1.0}, -limit - p.y);
  if (p.y > limit) return applyBounce(pose, Vec2{0.0, -1.0}, p.y - limit);
  return std::nullopt;
}

Pose bounceOffCircle(const Pose& pose, double bodyRadius, const Circle& obstacle) {
  const Vec2 delta{pose.pos.x - obstacle.centre.x, pose.pos.y - obstacle.centre.y};
  const double d = std::sqrt(delta.x * delta.x + delta.y * delta.y);
  const Vec2 normal = normaliseOrKeep(delta);
  const double penetration = (bodyRadius + obstacle.radius) - d;
  return applyBounce(pose, normal, penetration);
}
