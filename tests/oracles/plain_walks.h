#pragma once
// The plain walks over every obstacle in list order: the references the grid's answers
// are checked against. They share the exact tests with the code under test and nothing else.
#include <cstddef>
#include <optional>
#include <vector>

#include "mapfile/world.h"

/// The first obstacle in list order that a Martian centred at `pos` meets, or obstacles.size().
std::size_t plainMartianContact(const std::vector<Obstacle>& obstacles, Vec2 pos);

/// The look-ahead circle of the nearest obstacle the pose's 5 s ray enters, the earlier on a tie.
std::optional<Circle> plainObstacleAhead(const std::vector<Obstacle>& obstacles, const Pose& pose);
