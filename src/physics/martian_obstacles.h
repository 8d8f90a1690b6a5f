#pragma once
// Keeping the Martians inside the walls, off home and the boulders, and out of play in craters.
#include "mapfile/world.h"
#include "physics/bounce.h"

/// Bounces every Martian in play off a wall or its first touched obstacle, and takes a
/// Martian whose centre lies in a crater out of `martians` and `trackedObjects`.
void handleMartianObstacles(World& world, const WallLimit& martianWall);

/// The number of the first obstacle, in list order, that a Martian centred at `pos`
/// touches or lies inside, or obstacles.size(); through the world's index when it has one.
std::size_t firstMartianContact(const World& world, Vec2 pos);
