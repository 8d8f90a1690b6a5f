#pragma once
// Keeping the Martians inside the walls, off home and the boulders, and out of play in craters.
#include "mapfile/world.h"
#include "physics/bounce.h"

/// Bounces every Martian in play off a wall or its first touched obstacle, and takes a
/// Martian whose centre lies in a crater out of `martians` and `trackedObjects`.
void handleMartianObstacles(World& world, const WallLimit& martianWall);

/// A crater takes in a Martian whose centre lies inside it; home and the boulders are
/// solid and touched alike.
bool martianMeets(const Obstacle& obstacle, Vec2 pos);

/// The number of the first obstacle, in list order, that a Martian centred at `pos`
/// meets, or world.obstacles.size().
std::size_t firstMartianContact(const World& world, Vec2 pos);
