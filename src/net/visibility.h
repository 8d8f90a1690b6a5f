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

/// Clears the flag of each candidate whose line of sight from the rover enters an
/// occluder at less than the candidate's own radius from the rover. Only occluders
/// that come about that near the rover are tested.
void hideOccludedObjects(const std::vector<TrackedObject*>& visibleObjects,
                         const std::vector<Occluder>& occluders, const Pose& rover);

/// Rewrites every tracked object's visible flag: the ellipse pass, then occlusion.
void updateVisibility(World& world, const ViewEllipse& ellipse);
