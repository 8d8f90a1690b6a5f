/*
 * Decides which tracked objects the rover sees and records it in each object's visible flag.
 * updateVisibility runs the ellipse test on every object, gathering those seen and, among them,
 * the boulders; hideOccludedObjects then clears the flags of those that a boulder hides. The
 * boulders are gathered before occlusion clears any flag, so a boulder that is itself hidden still
 * hides others. The working lists hold pointers into the world's objects and into the occluder
 * list, so neither may be resized while a pass runs.
 */
#include "net/visibility.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/contact.h"
#include "geometry/slack.h"
#include "martians/martian.h"
#include "platform/constants.h"

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Bounded by the candidate's radius, not its distance: that is the rule the client knows.
bool hiddenBy(const Occluder& occluder, Vec2 rover, Vec2 sight, double candidateRadius) {
  return rayEntry(rover, sight, occluder.circle) < candidateRadius;
}

// A candidate at the rover's own position keeps an unnormalised direction, whose NaN
// entry hides nothing.
Sight sightOf(TrackedObject& candidate, Vec2 eye) {
  const Circle circle = objectCircle(candidate.object);
  const Normalised sight =
      normaliseUnlessShort(Vec2{circle.centre.x - eye.x, circle.centre.y - eye.y});
  return Sight{&candidate, sight.vector, circle.radius, occlusionReach(circle.radius, sight.unit)};
}

bool hides(const Occluder& occluder, Vec2 eye, const Sight& sight) {
  // Without the cell test a close boulder would hide itself: one of radius 5 at distance 8 is
  // entered at 3, which is less than 5.
  return occluder.cell != sight.candidate->visible.get() &&
         hiddenBy(occluder, eye, sight.direction, sight.radius);
}

/// Tests the boulders that may hide the candidate, nearest first, then those of no key.
bool anyHides(const Sight& sight, Vec2 eye, const std::vector<NearOccluder>& near,
              const std::vector<const Occluder*>& unbounded) {
  for (const NearOccluder& entry : near) {
    // Keys ascend, so the first one past the reach rules out all that follow.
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
  // With 60 ahead and 30 behind, along is 45, offset is 15 and across is the root of 2025 - 225,
  // about 42.4.
  ellipse.along = 0.5 * (front + rear);
  ellipse.offset = 0.5 * (front - rear);
  ellipse.across = std::sqrt(ellipse.along * ellipse.along - ellipse.offset * ellipse.offset);
  ellipse.degToRad = ::degToRad;
  return ellipse;
}

bool inViewEllipse(const Circle& circle, Vec2 centre, double headingRad,
                   const ViewEllipse& ellipse) {
  const double dx = circle.centre.x - centre.x;
  const double dy = circle.centre.y - centre.y;
  const double dist = std::sqrt(dx * dx + dy * dy);
  const double gap = dist - circle.radius;
  if (gap > ellipse.along) return false;
  // A gap within the shorter semi-axis is inside in any direction; this also settles a circle
  // centred on the ellipse's own centre before the division by dist. A NaN across fails both this
  // test and the last one, so nothing is seen.
  if (gap <= ellipse.across) return true;
  const double ux = dx * (1.0 / dist);
  const double uy = dy * (1.0 / dist);
  const double cosH = std::cos(headingRad);
  const double sinH = std::sin(headingRad);
  const double x = ux * cosH + uy * sinH;
  const double y = uy * cosH - ux * sinH;
  const double along2 = ellipse.along * ellipse.along;
  const double across2 = ellipse.across * ellipse.across;
  // The distance from centre to boundary in the direction (x, y), with x along the heading: it
  // equals along when y is 0 and across when x is 0.
  const double limit = std::sqrt((along2 * across2) / (along2 * (y * y) + across2 * (x * x)));
  return gap < limit;
}

void hideOccludedObjects(const std::vector<TrackedObject*>& visibleObjects,
                         const std::vector<Occluder>& occluders, const Pose& rover,
                         OcclusionLists& lists) {
  if (visibleObjects.empty() || occluders.empty()) return;
  const Vec2 eye = rover.pos;
  std::vector<Sight>& sights = lists.sights;
  sights.clear();
  sights.reserve(visibleObjects.size());
  // The sights come first because their widest reach tells which occluders can be left out of the
  // sort: a key beyond it is past every candidate's reach.
  double widestReach = 0.0;
  for (TrackedObject* candidate : visibleObjects) {
    const Sight sight = sightOf(*candidate, eye);
    if (!(sight.reach > 0.0)) continue;  // nothing hides it
    sights.push_back(sight);
    widestReach = std::max(widestReach, sight.reach);
  }
  if (sights.empty()) return;

  std::vector<NearOccluder>& near = lists.near;
  std::vector<const Occluder*>& unbounded = lists.unbounded;
  near.clear();
  unbounded.clear();
  for (const Occluder& occluder : occluders) {
    const double key = occlusionKey(occluder.circle, eye);
    // A NaN key would also break the strict ordering that the sort needs, so these are kept apart
    // and tested against each candidate not already hidden by a near one.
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

void updateVisibility(World& world, const ViewEllipse& ellipse, VisibilityLists& lists) {
  const Pose pose = world.vehiclePose;
  const Vec2 centre{pose.pos.x + ellipse.offset * pose.dirVec.x,
                    pose.pos.y + ellipse.offset * pose.dirVec.y};
  const double headingRad = pose.heading * ellipse.degToRad;

  std::vector<TrackedObject*>& visibleObjects = lists.visibleObjects;
  std::vector<Occluder>& occluders = lists.occluders;
  visibleObjects.clear();
  occluders.clear();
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
  hideOccludedObjects(visibleObjects, occluders, world.vehiclePose, lists.occlusion);
}
