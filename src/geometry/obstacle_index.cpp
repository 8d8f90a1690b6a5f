#include "geometry/obstacle_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/slack.h"
#include "platform/errors.h"

namespace {

bool indexable(const Circle& circle) {
  const double limits[3] = {circle.centre.x, circle.centre.y, circle.radius};
  return std::all_of(std::begin(limits), std::end(limits),
                     [](double v) { return std::fabs(v) <= indexedLimit; });
}

std::uint32_t clampCell(double f, std::uint32_t count) {
  if (!(f > 0.0)) return 0;
  if (f >= static_cast<double>(count - 1)) return count - 1;
  return static_cast<std::uint32_t>(f);
}

std::uint32_t cellsAlong(double extent, double cell, std::uint32_t cap) {
  if (!(extent > 0.0) || !(cell > 0.0)) return 1;
  const double wanted = std::ceil(extent / cell);
  if (!(wanted < static_cast<double>(cap))) return cap;
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(wanted));
}

// The box an obstacle is filed under, or false when no box bounds what it touches.
bool filingBox(const Obstacle& obstacle, Box& box) {
  const Circle circle = obstacleCircle(obstacle);
  if (!indexable(circle)) return false;
  box = discQueryBox(circle.centre, std::fabs(circle.radius));
  return true;
}

}  // namespace

// Boxes and cell ranges are worked out again in each step rather than held: a large
// map's index then needs little more than its cells and entries.
ObstacleIndex::ObstacleIndex(const std::vector<Obstacle>& obstacles) : count_(obstacles.size()) {
  if (count_ > std::numeric_limits<std::uint32_t>::max()) raise(ErrorKind::Overflow);
  chooseGrid(obstacles);
  fillCells(obstacles);
}

void ObstacleIndex::chooseGrid(const std::vector<Obstacle>& obstacles) {
  std::vector<double> widths;
  constexpr double inf = std::numeric_limits<double>::infinity();
  Box bounds{inf, inf, -inf, -inf};
  for (const Obstacle& obstacle : obstacles) {
    Box box;
    if (!filingBox(obstacle, box)) continue;
    widths.push_back(std::max(box.maxX - box.minX, box.maxY - box.minY));
    bounds = Box{std::min(bounds.minX, box.minX), std::min(bounds.minY, box.minY),
                 std::max(bounds.maxX, box.maxX), std::max(bounds.maxY, box.maxY)};
  }
  if (widths.empty()) return;

  // About one obstacle per cell, cells no narrower than the typical obstacle, and
  // at most (2 sqrt(n) + 1)^2 cells in all.
  const double width = bounds.maxX - bounds.minX;
  const double height = bounds.maxY - bounds.minY;
  const auto n = static_cast<double>(widths.size());
  std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
  const double cell = std::max(std::sqrt(width * height / n), widths[widths.size() / 2]);
  const auto cap = static_cast<std::uint32_t>(2.0 * std::ceil(std::sqrt(n)) + 1.0);
  columns_ = cellsAlong(width, cell, cap);
  rows_ = cellsAlong(height, cell, cap);
  bounds_ = bounds;
  originX_ = bounds.minX;
  originY_ = bounds.minY;
  inverseCellX_ = width > 0.0 ? static_cast<double>(columns_) / width : 0.0;
  inverseCellY_ = height > 0.0 ? static_cast<double>(rows_) / height : 0.0;
}

bool ObstacleIndex::cellsOf(const Obstacle& obstacle, CellRange& range) const {
  Box box;
  if (!filingBox(obstacle, box) || !cellRange(box, range)) return false;
  const std::size_t span = static_cast<std::size_t>(range.maxX - range.minX + 1) *
                           static_cast<std::size_t>(range.maxY - range.minY + 1);
  return span <= maxCellsPerObstacle;
}

void ObstacleIndex::fillCells(const std::vector<Obstacle>& obstacles) {
  const std::size_t cells = static_cast<std::size_t>(columns_) * rows_;
  // Counting sort: cellStart_[c] first counts cell c's entries, then marks its end, and
  // filling from the last obstacle down leaves it at the cell's start, the numbers ascending.
  cellStart_.assign(cells + 1, 0);
  for (std::size_t i = 0; i < count_; ++i) {
    CellRange r;
    if (!cellsOf(obstacles[i], r)) {
      alwaysTested_.push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    for (std::uint32_t y = r.minY; y <= r.maxY; ++y) {
      for (std::uint32_t x = r.minX; x <= r.maxX; ++x) ++cellStart_[cellNumber(x, y)];
    }
  }
  for (std::size_t c = 1; c <= cells; ++c) cellStart_[c] += cellStart_[c - 1];
  entries_.resize(cells == 0 ? 0 : cellStart_[cells - 1]);
  cellStart_[cells] = entries_.size();
  for (std::size_t i = count_; i-- > 0;) {
    CellRange r;
    if (!cellsOf(obstacles[i], r)) continue;
    for (std::uint32_t y = r.minY; y <= r.maxY; ++y) {
      for (std::uint32_t x = r.minX; x <= r.maxX; ++x) {
        entries_[--cellStart_[cellNumber(x, y)]] = static_cast<std::uint32_t>(i);
      }
    }
  }
}

ObstacleIndex ObstacleIndex::withoutGrid(std::size_t count) {
  if (count > std::numeric_limits<std::uint32_t>::max()) raise(ErrorKind::Overflow);
  ObstacleIndex index;
  index.count_ = count;
  for (std::size_t i = 0; i < count; ++i) {
    index.alwaysTested_.push_back(static_cast<std::uint32_t>(i));
  }
  index.cellStart_.assign(1, 0);
  return index;
}

bool ObstacleIndex::cellRange(const Box& box, CellRange& range) const {
  if (columns_ == 0) return false;
  if (!(box.minX <= box.maxX) || !(box.minY <= box.maxY)) return false;
  if (box.maxX < bounds_.minX || box.minX > bounds_.maxX) return false;
  if (box.maxY < bounds_.minY || box.minY > bounds_.maxY) return false;
  // Clamping keeps the mapping monotone, so boxes that meet share a cell.
  range.minX = clampCell((box.minX - originX_) * inverseCellX_, columns_);
  range.maxX = clampCell((box.maxX - originX_) * inverseCellX_, columns_);
  range.minY = clampCell((box.minY - originY_) * inverseCellY_, rows_);
  range.maxY = clampCell((box.maxY - originY_) * inverseCellY_, rows_);
  return true;
}
