/*
 * Stores the obstacle list first, then builds the index from that stored list.
 */
#include "geometry/static_obstacles.h"

#include <utility>

StaticObstacles::StaticObstacles(std::vector<Obstacle> list, Lookup lookup)
    : list_(std::move(list)),
      index_(lookup == Lookup::grid ? ObstacleIndex(list_)
                                    : ObstacleIndex::withoutGrid(list_.size())) {}
