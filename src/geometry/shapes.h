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

inline constexpr double roverRadius = 0.5;
/// A Martian is a circle of this radius for hits, bounces, look-ahead and the view.
inline constexpr double martianRadius = 0.4;
