#pragma once
// The shapes every part of the simulation shares, and the bodies' sizes.
#include <variant>

struct Vec2 {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const Vec2&) const = default;
};

struct Circle {
  double radius = 0.0;
  Vec2 centre;
  bool operator==(const Circle&) const = default;
};

struct Crater { Circle circle; bool operator==(const Crater&) const = default; };
struct Boulder { Circle circle; bool operator==(const Boulder&) const = default; };
/// Home's circle is always homeCircle; the record only names the case.
struct Home { bool operator==(const Home&) const = default; };
using Obstacle = std::variant<Crater, Boulder, Home>;

inline constexpr Vec2 origin{0.0, 0.0};
inline constexpr Circle homeCircle{5.0, origin};
inline const Obstacle homeBase = Home{};

/// The circle of each kind of obstacle: the one every contact, inside and entry test uses.
inline Circle circleOf(const Crater& crater) { return crater.circle; }
inline Circle circleOf(const Boulder& boulder) { return boulder.circle; }
inline Circle circleOf(const Home&) { return homeCircle; }
inline Circle obstacleCircle(const Obstacle& obstacle) {
  return std::visit([](const auto& kind) { return circleOf(kind); }, obstacle);
}

inline constexpr double roverRadius = 0.5;
/// A Martian is a circle of this radius for hits, bounces, look-ahead and the view.
inline constexpr double martianRadius = 0.4;
