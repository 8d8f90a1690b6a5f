#pragma once
// A uniform grid over the static obstacles, built once per map. It answers which
// obstacles a disc or a segment may meet; the callers' exact tests decide, and the
// callers break ties by list order as their plain loops do. Each obstacle is filed under
// the box of its circle, its radius included; a query box holds only the querying body.
#include <cstdint>
#include <vector>

#include "geometry/box.h"
#include "geometry/shapes.h"

class ObstacleIndex {
 public:
  explicit ObstacleIndex(const std::vector<Obstacle>& obstacles);

  /// An index of `count` obstacles without a grid: every query visits every one.
  static ObstacleIndex withoutGrid(std::size_t count);

  /// The number of obstacles it was built from.
  std::size_t size() const { return count_; }

  /// Calls visit(i) for every obstacle i whose box may meet `query`, some more than once,
  /// in no particular order. Obstacles with a non-finite or enormous extent, and those
  /// whose box meets more than maxCellsPerObstacle cells, are visited by every query.
  template <typename Visit>
  void forEachNear(const Box& query, Visit visit) const {
    for (std::uint32_t i : alwaysTested_) visit(i);
    CellRange range;
    if (!cellRange(query, range)) return;
    for (std::uint32_t y = range.minY; y <= range.maxY; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * columns_;
      for (std::size_t cell = row + range.minX; cell <= row + range.maxX; ++cell) {
        for (std::size_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) visit(entries_[k]);
      }
    }
  }

  /// How many obstacles every query visits (not in the grid).
  std::size_t alwaysTestedCount() const { return alwaysTested_.size(); }

 private:
  ObstacleIndex() = default;

  /// An obstacle whose box meets more grid cells than this is filed in none.
  static constexpr std::size_t maxCellsPerObstacle = 64;

  struct CellRange {
    std::uint32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
  };
  void chooseGrid(const std::vector<Obstacle>& obstacles);
  void fillCells(const std::vector<Obstacle>& obstacles);
  /// The cells `obstacle` is filed in, or false when every query is to visit it.
  bool cellsOf(const Obstacle& obstacle, CellRange& range) const;
  bool cellRange(const Box& box, CellRange& range) const;
  std::size_t cellNumber(std::uint32_t x, std::uint32_t y) const {
    return static_cast<std::size_t>(y) * columns_ + x;
  }

  std::size_t count_ = 0;
  std::vector<std::uint32_t> alwaysTested_;
  Box bounds_;  // of every box in the grid
  double originX_ = 0.0;
  double originY_ = 0.0;
  double inverseCellX_ = 0.0;
  double inverseCellY_ = 0.0;
  std::uint32_t columns_ = 0;
  std::uint32_t rows_ = 0;
  std::vector<std::size_t> cellStart_;  // columns_ * rows_ + 1 offsets into entries_
  std::vector<std::uint32_t> entries_;    // obstacle numbers, ascending within a cell
};
