#pragma once
// The map's obstacles and the grid over them: one value, built once per map, so the
// grid always answers for exactly this list.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/box.h"
#include "geometry/obstacle_index.h"
#include "geometry/shapes.h"

class StaticObstacles {
 public:
  /// How queries find their candidates: through the grid, or by visiting every obstacle
  /// (the reference the grid must agree with).
  enum class Lookup { grid, everyObstacle };

  StaticObstacles() : StaticObstacles(std::vector<Obstacle>{}) {}
  explicit StaticObstacles(std::vector<Obstacle> list, Lookup lookup = Lookup::grid);

  const std::vector<Obstacle>& list() const { return list_; }
  std::size_t size() const { return list_.size(); }
  const Obstacle& operator[](std::size_t i) const { return list_[i]; }
  std::vector<Obstacle>::const_iterator begin() const { return list_.begin(); }
  std::vector<Obstacle>::const_iterator end() const { return list_.end(); }
  const ObstacleIndex& index() const { return index_; }

  /// Calls visit(i) for every obstacle i whose box may meet `query`, some more than once,
  /// in no particular order.
  template <typename Visit>
  void forEachNear(const Box& query, Visit visit) const {
    index_.forEachNear(query, visit);
  }

  /// The smallest obstacle number i near `query` for which hit(i) holds, or size().
  template <typename Hit>
  std::size_t firstHit(const Box& query, Hit hit) const {
    std::size_t first = size();
    index_.forEachNear(query, [&](std::uint32_t i) {
      if (i < first && hit(i)) first = i;
    });
    return first;
  }

 private:
  std::vector<Obstacle> list_;
  ObstacleIndex index_;
};
