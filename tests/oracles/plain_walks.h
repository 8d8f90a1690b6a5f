#pragma once
// The plain walks in list order: the references the grid, the rover's hit tests and the
// occlusion filter are checked against. They share the exact tests with the code under
// test and nothing else.
#include <cstddef>
#include <optional>
#include <vector>

#include "mapfile/world.h"
#include "net/visibility.h"

/// The first obstacle in list order that a Martian centred at `pos` meets, or obstacles.size().
std::size_t plainMartianContact(const std::vector<Obstacle>& obstacles, Vec2 pos);

/// The look-ahead circle of the nearest obstacle the pose's 5 s ray enters, the earlier on a tie.
std::optional<Circle> plainObstacleAhead(const std::vector<Obstacle>& obstacles, const Pose& pose);

/// The objects whose visible flag the last telemetry set, in tracked-list order. The
/// pointers are into `tracked` and last as long as it does.
std::vector<const WorldObject*> collectVisibleObjects(const std::vector<TrackedObject>& tracked);

/// The first object of `visible` that the rover centred at (x, y) hits, or nullptr.
const WorldObject* testRoverHits(double x, double y, const std::vector<const WorldObject*>& visible);

/// The occlusion pass testing every candidate against every occluder: the reference
/// that `hideOccludedObjects` matches flag for flag.
void hideOccludedObjectsPairwise(const std::vector<TrackedObject*>& visibleObjects,
                                 const std::vector<Occluder>& occluders, const Pose& rover);
