#pragma once
// What the rover sees: its view ellipse, then occlusion by the boulders it sees.
#include <vector>

#include "mapfile/world.h"
#include "martians/martian.h"

/// The rover's field of view: an ellipse with the rover at a focus, reaching
/// frontView ahead and rearView behind.
struct ViewEllipse {
  double offset = 0.0;    // centre's distance ahead of the rover along its heading
  double degToRad = 0.0;
  double along = 0.0;     // semi-axis on the heading's line
  double across = 0.0;    // semi-axis across it; NaN when frontView * rearView < 0
};

ViewEllipse makeViewEllipse(const MotionParams& vehicleParams);

/// The ellipse test: the circle's nearest point along the line from the ellipse's
/// centre lies within the boundary in that direction.
bool inViewEllipse(const Circle& circle, Vec2 centre, double headingRad,
                   const ViewEllipse& ellipse);

/// A visible boulder with its flag cell, which tells it apart from itself as a candidate.
struct Occluder {
  Circle circle;
  const int* cell = nullptr;
};

/// A candidate's line of sight from the rover.
struct Sight {
  TrackedObject* candidate = nullptr;
  Vec2 direction;
  double radius = 0.0;
  double reach = 0.0;  // the largest key of a boulder that may hide the candidate
};

/// An occluder that comes near enough the rover to hide something, with how near.
struct NearOccluder {
  double key = 0.0;  // occlusionKey from the rover
  const Occluder* occluder = nullptr;
};

/// The occlusion pass's working lists. Each pass clears them without freeing them, so
/// once they have grown to the most any pass has needed, a pass asks nothing of the heap.
struct OcclusionLists {
  std::vector<Sight> sights;
  std::vector<NearOccluder> near;
  std::vector<const Occluder*> unbounded;
};

/// The visibility pass's working lists, kept by the game from message to message.
struct VisibilityLists {
  std::vector<TrackedObject*> visibleObjects;
  std::vector<Occluder> occluders;
  OcclusionLists occlusion;
};

/// Clears the flag of each candidate whose line of sight from the rover enters an
/// occluder at less than the candidate's own radius from the rover. Only occluders
/// that come about that near the rover are tested.
void hideOccludedObjects(const std::vector<TrackedObject*>& visibleObjects,
                         const std::vector<Occluder>& occluders, const Pose& rover,
                         OcclusionLists& lists);

/// Rewrites every tracked object's visible flag: the ellipse pass, then occlusion.
void updateVisibility(World& world, const ViewEllipse& ellipse, VisibilityLists& lists);
