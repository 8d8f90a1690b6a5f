/*
 * Copies what a frame needs out of a ServerState. makeViewerState narrows the field bounds to
 * float, sizes both markers through markerLength, and keeps addresses into the state and its
 * World, so what it returns depends on both staying in place.
 */
#include "viewer/viewer_state.h"

#include <algorithm>

#include "platform/errors.h"

std::string windowTitle(const std::string& mapFile) {
  return "Low-res Quelmar (1.2) -- " + mapFile;
}

float markerLength(float minimum, float pixelLength) {
  // std::max keeps its first argument when the second is NaN.
  return std::max(minimum, pixelLength);
}

ViewerState makeViewerState(const ServerState& state, void* font) {
  const World& world = state.world;
  const double h = world.halfSize;
  ViewerState viewer;
  viewer.font = font;
  if (world.runs.size() > static_cast<std::size_t>(INT32_MAX)) raise(ErrorKind::Overflow);
  viewer.runCount = static_cast<std::int32_t>(world.runs.size());
  viewer.fieldLeft = static_cast<float>(-h);
  viewer.fieldRight = static_cast<float>(h);
  viewer.fieldBottom = static_cast<float>(-h);
  viewer.fieldTop = static_cast<float>(h);
  // With halfSize 25 a pixel spans 50 / 600 = 0.0833 units and 5 pixels 0.4167, so rovers get
  // their minimum of 0.5 while Martians, whose minimum is 0.4, get 0.4167.
  const float unitsPerPixel = (viewer.fieldRight - viewer.fieldLeft) / static_cast<float>(fieldPixels);
  const float pixelLength = markerPixels * unitsPerPixel;
  viewer.roverMarker = markerLength(roverMarkerMinimum, pixelLength);
  viewer.martianMarker = markerLength(martianMarkerMinimum, pixelLength);
  viewer.results = &state.results;
  viewer.runStart = &state.runStart;
  viewer.lastStepTime = &state.lastStepTime;
  viewer.viewEllipse = makeViewEllipse(world.vehicleParams);
  viewer.world = &world;
  return viewer;
}
