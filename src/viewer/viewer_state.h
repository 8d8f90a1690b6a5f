#pragma once
// What every frame needs: the values fixed once at window set-up and the live cells it reads.
#include <cstdint>
#include <string>
#include <vector>

#include "net/visibility.h"
#include "platform/constants.h"
#include "platform/sim_time.h"
#include "sched/server_state.h"
#include "viewer/scene.h"

inline constexpr int windowWidth = 854;
inline constexpr int windowHeight = 604;
inline constexpr int fieldPixels = 600;
inline constexpr float markerPixels = 5.0F;
inline constexpr float roverMarkerMinimum = 0.5F;
inline constexpr float martianMarkerMinimum = 0.4F;

/// The cells are the ServerState's own and the World is the decoded one; both outlive it.
struct ViewerState {
  void* font = nullptr;
  std::int32_t runCount = 0;
  float roverMarker = 0.0F;
  float triangleBaseRatio = ::triangleBaseRatio;
  float martianMarker = 0.0F;
  float fieldRight = 0.0F;
  float fieldBottom = 0.0F;
  float fieldTop = 0.0F;
  float fieldLeft = 0.0F;
  const std::vector<RunResult>* results = nullptr;
  const SimTime* runStart = nullptr;
  const SimTime* lastStepTime = nullptr;
  std::vector<SceneObject> scene;  // the round's; empty until the first round start
  ViewEllipse viewEllipse;
  const World* world = nullptr;
};

/// "Low-res Quelmar (1.2) -- " + the map argument as typed.
std::string windowTitle(const std::string& mapFile);

/// The larger of the minimum and the length of 5 field pixels; the minimum when
/// the pixel length is not a number.
float markerLength(float minimum, float pixelLength);

/// Everything fixed at set-up, computed from the World, with `state`'s cells.
ViewerState makeViewerState(const ServerState& state, void* font);
