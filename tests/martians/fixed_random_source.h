#pragma once
// A random source that hands out a fixed sequence, for tests of the Martians' draws.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "martians/behaviours.h"

/// Hands out a fixed sequence and counts what was taken.
class FixedRandomSource : public RandomSource {
 public:
  explicit FixedRandomSource(std::vector<std::uint32_t> draws) : draws_(std::move(draws)) {}
  std::uint32_t drawRandom() override { return draws_.at(taken_++); }
  std::size_t taken() const { return taken_; }
 private:
  std::vector<std::uint32_t> draws_;
  std::size_t taken_ = 0;
};
