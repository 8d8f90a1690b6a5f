#include "net/visibility.h"

#include <cmath>
#include <type_traits>

#include "martians/martian.h"
#include "platform/constants.h"

namespace {

// Below this the direction is left unnormalised, so a candidate at the rover's own
// position gives a NaN that hides nothing.
constexpr double minSightLength = 1e-05;

double dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

bool hiddenBy(const Occluder& occluder, Vec2 rover, Vec2 sight, double candidateRadius) {
  const Vec2 m{rover.x - occluder.circle.centre.x, rover.y - occluder.circle.centre.y};
  const double a = dot(sight, sight);
  const double b = 2.0 * dot(sight, m);
  const double c = dot(m, m) - occluder.circle.radius * occluder.circle.radius;
  const double disc = b * b - 4.0 * a * c;
  if (disc < 0.0) return false;
  const double t = (-b - std::sqrt(disc)) / (2.0 * a);
  if (t < 0.0) return false;
  // Bounded by the candidate's radius, not its distance: that is the rule the client knows.
  return t < candidateRadius;
}

}  // namespace

ViewEllipse makeViewEllipse(const MotionParams& vehicleParams) {
  const double front = vehicleParams.frontView;
  const double rear = vehicleParams.rearView;
  ViewEllipse ellipse;
  ellipse.along = 0.5 * (front + rear);
  ellipse.offset = 0.5 * (front - rear);
  ellipse.across = std::sqrt(ellipse.along * ellipse.along - ellipse.offset * ellipse.offset);
  ellipse.degToRad = ::degToRad;
  return ellipse;
}

Circle objectCircle(const WorldObject& object) {
  return std::visit(
      [](const auto& item) -> Circle {
        using Item = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<Item, MartianObject>) {
          return Circle{martianRadius, item.martian->pose.pos};
        } else if constexpr (std::is_same_v<Item, Home>) {
          return homeCircle;
        } else {
          return item.circle;
        }
      },
      object);
}

bool inViewEllipse(const Circle& circle, Vec2 centre, double headingRad,
                   const ViewEllipse& ellipse) {
  const double dx = circle.centre.x - centre.x;
  const double dy = circle.centre.y - centre.y;
  const double dist = std::sqrt(dx * dx + dy * dy);
  const double gap = dist - circle.radius;
  if (gap > ellipse.along) return false;
  if (gap <= ellipse.across) return true;
  const double ux = dx * (1.0 / dist);
  const double uy = dy * (1.0 / dist);
  const double cosH = std::cos(headingRad);
  const double sinH = std::sin(headingRad);
  const double x = ux * cosH + uy * sinH;
  const double y = uy * cosH - ux * sinH;
  const double along2 = ellipse.along * ellipse.along;
  const double across2 = ellipse.across * ellipse.across;
  const double limit = std::sqrt((along2 * across2) / (along2 * (y * y) + across2 * (x * x)));
  return gap < limit;
}

void hideOccludedObjects(const std::vector<TrackedObject*>& visibleObjects,
                         const std::vector<Occluder>& occluders, const Pose& rover) {
  if (occluders.empty()) return;
  const Vec2 eye = rover.pos;
  for (TrackedObject* candidate : visibleObjects) {
    const Circle circle = objectCircle(candidate->object);
    Vec2 sight{circle.centre.x - eye.x, circle.centre.y - eye.y};
    const double length = std::sqrt(dot(sight, sight));
    if (length >= minSightLength) sight = Vec2{sight.x * (1.0 / length), sight.y * (1.0 / length)};
    for (const Occluder& occluder : occluders) {
      if (occluder.cell == candidate->visible.get()) continue;
      if (!hiddenBy(occluder, eye, sight, circle.radius)) continue;
      *candidate->visible = 0;
      break;
    }
  }
}

void updateVisibility(World& world, const ViewEllipse& ellipse) {
  const Pose pose = world.vehiclePose;
  const Vec2 centre{pose.pos.x + ellipse.offset * pose.dirVec.x,
                    pose.pos.y + ellipse.offset * pose.dirVec.y};
  const double headingRad = pose.heading * ellipse.degToRad;

  std::vector<TrackedObject*> visibleObjects;
  std::vector<Occluder> occluders;
  for (TrackedObject& tracked : world.trackedObjects) {
    const Circle circle = objectCircle(tracked.object);
    const bool seen = inViewEllipse(circle, centre, headingRad, ellipse);
    *tracked.visible = seen ? 1 : 0;
    if (!seen) continue;
    visibleObjects.push_back(&tracked);
    if (std::holds_alternative<Boulder>(tracked.object)) {
      occluders.push_back(Occluder{circle, tracked.visible.get()});
    }
  }
  hideOccludedObjects(visibleObjects, occluders, world.vehiclePose);
}
