/*
 * Turns the round's tracked objects into the list that drawFrame paints. Obstacles get a circle
 * compiled at once, as they are drawn from a fixed shape, while Martians are drawn from their pose
 * and need only a shared id.
 */
#include "viewer/scene.h"

#include <utility>
#include <variant>

#include "platform/errors.h"
#include "viewer/gl_calls.h"

namespace {

unsigned newListId(GlCalls& gl) {
  const unsigned id = gl.genLists(1);
  if (id == 0) throw Failure("genList error");
  return id;
}

// Martians must be filtered out beforehand: for one, the final std::get throws
// std::bad_variant_access.
Obstacle asObstacle(const WorldObject& object) {
  if (const auto* crater = std::get_if<Crater>(&object)) return *crater;
  if (const auto* boulder = std::get_if<Boulder>(&object)) return *boulder;
  return std::get<Home>(object);
}

}  // namespace

void buildSceneObjects(GlCalls& gl, const std::vector<TrackedObject>& trackedObjects,
                       std::vector<SceneObject>& scene) {
  // Taken even when the round has no Martian.
  const unsigned martianListId = newListId(gl);
  std::vector<SceneObject> built;
  built.reserve(trackedObjects.size());
  for (const TrackedObject& tracked : trackedObjects) {
    if (std::holds_alternative<MartianObject>(tracked.object)) {
      built.push_back({martianListId, tracked.object, martianColour, tracked.visible});
      continue;
    }
    const unsigned id = newListId(gl);
    const Colour colour = compileCircle(gl, id, asObstacle(tracked.object));
    built.push_back({id, tracked.object, colour, tracked.visible});
  }
  scene = std::move(built);
}
