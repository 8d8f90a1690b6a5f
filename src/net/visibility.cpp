#include "net/visibility.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

// A boulder hides a candidate only where the line of sight enters it less than the
// candidate's radius rO from the rover, so in exact arithmetic only a boulder with
// |m| - |rB| < rO can hide it. Rounding strays furthest where the sight grazes the
// circle: an error of a few ulps of (|m| + |rB|)^2 in b^2 - 4ac moves t by up to about
// sqrt(50 u) (|m| + |rB|) with u = 2^-53, some 1e-7 of it (3e-8 seen). The slack, 2^-20
// of |m| + |rB| and of rO, is ten times that. The floor covers squares that underflow:
// their error, some 2^-1074, moves t by less than the floor unless |m| + |rB| is below
// it, and then so is |m| - |rB|.
constexpr double reachSlack = 0x1p-20;
constexpr double reachFloor = 0x1p-399;
constexpr double infinity = std::numeric_limits<double>::infinity();

/// How near the rover a boulder's circle comes, less the slack.
double nearKey(const Circle& circle, Vec2 eye) {
  const Vec2 m{eye.x - circle.centre.x, eye.y - circle.centre.y};
  const double distance = std::sqrt(dot(m, m));
  const double radius = std::fabs(circle.radius);
  return distance - radius - reachSlack * (distance + radius);
}

struct Sight {
  TrackedObject* candidate;
  Vec2 direction;
  double radius;
  double reach;  // the largest key of a boulder that may hide the candidate
};

double reachOf(double radius, bool unitSight) {
  if (!(radius > 0.0)) return 0.0;  // t >= 0 and t < rO need rO > 0
  // An unnormalised sight has a tiny a whose products may underflow and give t = 0
  // for a boulder far away in units of |d|: such a candidate tests every boulder.
  if (!unitSight) return infinity;
  return radius + reachSlack * radius + reachFloor;
}

Sight sightOf(TrackedObject& candidate, Vec2 eye) {
  const Circle circle = objectCircle(candidate.object);
  Vec2 direction{circle.centre.x - eye.x, circle.centre.y - eye.y};
  const double length = std::sqrt(dot(direction, direction));
  const bool unitSight = length >= minSightLength;
  if (unitSight) direction = Vec2{direction.x * (1.0 / length), direction.y * (1.0 / length)};
  return Sight{&candidate, direction, circle.radius, reachOf(circle.radius, unitSight)};
}

bool hides(const Occluder& occluder, Vec2 eye, const Sight& sight) {
  return occluder.cell != sight.candidate->visible.get() &&
         hiddenBy(occluder, eye, sight.direction, sight.radius);
}

struct NearOccluder {
  double key;
  const Occluder* occluder;
};

/// Tests the boulders that may hide the candidate, nearest first, then those of no key.
bool anyHides(const Sight& sight, Vec2 eye, const std::vector<NearOccluder>& near,
              const std::vector<const Occluder*>& unbounded) {
  for (const NearOccluder& entry : near) {
    if (!(entry.key <= sight.reach)) break;
    if (hides(*entry.occluder, eye, sight)) return true;
  }
  return std::any_of(unbounded.begin(), unbounded.end(),
                     [&](const Occluder* occluder) { return hides(*occluder, eye, sight); });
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

void hideOccludedObjectsPairwise(const std::vector<TrackedObject*>& visibleObjects,
                                 const std::vector<Occluder>& occluders, const Pose& rover) {
  if (occluders.empty()) return;
  const Vec2 eye = rover.pos;
  for (TrackedObject* candidate : visibleObjects) {
    const Sight sight = sightOf(*candidate, eye);
    for (const Occluder& occluder : occluders) {
      if (!hides(occluder, eye, sight)) continue;
      *candidate->visible = 0;
      break;
    }
  }
}

void hideOccludedObjects(const std::vector<TrackedObject*>& visibleObjects,
                         const std::vector<Occluder>& occluders, const Pose& rover) {
  if (visibleObjects.empty() || occluders.empty()) return;
  const Vec2 eye = rover.pos;
  std::vector<Sight> sights;
  sights.reserve(visibleObjects.size());
  double widestReach = 0.0;
  for (TrackedObject* candidate : visibleObjects) {
    const Sight sight = sightOf(*candidate, eye);
    if (!(sight.reach > 0.0)) continue;  // nothing hides it
    sights.push_back(sight);
    widestReach = std::max(widestReach, sight.reach);
  }
  if (sights.empty()) return;

  std::vector<NearOccluder> near;
  std::vector<const Occluder*> unbounded;
  for (const Occluder& occluder : occluders) {
    const double key = nearKey(occluder.circle, eye);
    if (std::isnan(key) || key == infinity) {  // no bound on where it may be entered
      unbounded.push_back(&occluder);
    } else if (key <= widestReach) {
      near.push_back(NearOccluder{key, &occluder});
    }
  }
  std::sort(near.begin(), near.end(),
            [](const NearOccluder& x, const NearOccluder& y) { return x.key < y.key; });

  for (const Sight& sight : sights) {
    if (anyHides(sight, eye, near, unbounded)) *sight.candidate->visible = 0;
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
