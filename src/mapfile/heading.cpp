#include "mapfile/heading.h"

#include <cmath>
#include <numbers>

// Defined as repeated whole turns until the heading lies in [-180, 180]; fmod is
// exact, so taking the remainder first gives the same value in a bounded number of
// steps, even for headings whose turns could never be counted one by one.
double normaliseHeading(double heading) {
  if (!(heading < -180.0) && !(heading > 180.0)) return heading;
  const double rest = std::fmod(heading, 360.0);
  if (heading > 180.0) return rest > 180.0 ? rest - 360.0 : rest;
  if (rest < -180.0) return rest + 360.0;
  // Adding whole turns to a negative heading never lands on -0.0.
  return rest == 0.0 ? 0.0 : rest;
}

Vec2 headingVector(double heading) {
  const double angle = heading * std::numbers::pi / 180.0;
  const double cosine = std::cos(angle);
  const double sine = std::sin(angle);
  // Written as the turn of (1, 0) so that the zeros carry the turn's signs.
  return Vec2{1.0 * cosine - 0.0 * sine, 1.0 * sine + 0.0 * cosine};
}
