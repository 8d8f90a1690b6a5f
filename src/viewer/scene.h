#pragma once
// The round's drawable objects, rebuilt at each round start.
#include <memory>
#include <vector>

#include "mapfile/world.h"
#include "viewer/circle_list.h"

class GlCalls;

/// The object and its visible flag are the tracked object's own, shared with the round.
struct SceneObject {
  unsigned listId = 0;
  WorldObject object;
  Colour colour;
  std::shared_ptr<int> visible;
};

inline constexpr Colour martianColour{1.0F, 0.0F, 0.0F};

/// One SceneObject per tracked object, in order: a display list compiled for each
/// obstacle, the round's one uncompiled id for every Martian. "genList error" when
/// glGenLists gives 0; `scene` is replaced only once the whole list is built.
void buildSceneObjects(GlCalls& gl, const std::vector<TrackedObject>& trackedObjects,
                       std::vector<SceneObject>& scene);
