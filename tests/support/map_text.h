#pragma once
// The map files of the end-to-end games, written from a plain description:
//
//   Game game(mapText({.timeLimit = 300, .craters = {{30, 30, 4}}, .runs = {{-40, 25, 0}}}));
//
// Numbers are written in their shortest exact form, so the server reads the very
// values the test holds.
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

struct TestMap {
  struct Motion {
    double maxSpeed, accel, brake, turn, hardTurn, rotAccel, frontView, rearView;
  };
  struct Circle {
    double x, y, r;
  };
  struct Martian {
    double x, y, dir, speed, view;
  };
  struct Run {
    double x, y, dir;
    std::vector<Martian> enemies = {};
  };

  double size = 100;
  std::int64_t timeLimit = 5000;
  Motion vehicle{10, 4, 8, 30, 90, 360, 10, 5};
  Motion martians{8, 3, 6, 30, 80, 240, 20, 5};
  std::vector<Circle> craters = {};
  std::vector<Circle> boulders = {};
  std::vector<Run> runs = {};
};

namespace map_text_detail {

inline std::string number(double value) {
  char digits[32];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, end);
}

inline std::string field(const char* key, double value) {
  return std::string("\"") + key + "\": " + number(value);
}

template <typename Item, typename Write>
std::string list(const std::vector<Item>& items, Write write) {
  std::string text = "[";
  for (const Item& item : items) text += (text.size() > 1 ? ", " : "") + write(item);
  return text + "]";
}

inline std::string motion(const TestMap::Motion& m) {
  return "{" + field("maxSpeed", m.maxSpeed) + ", " + field("accel", m.accel) + ", " +
         field("brake", m.brake) + ", " + field("turn", m.turn) + ", " +
         field("hardTurn", m.hardTurn) + ", " + field("rotAccel", m.rotAccel) + ", " +
         field("frontView", m.frontView) + ", " + field("rearView", m.rearView) + "}";
}

inline std::string circle(const TestMap::Circle& c) {
  return "{" + field("x", c.x) + ", " + field("y", c.y) + ", " + field("r", c.r) + "}";
}

inline std::string martian(const TestMap::Martian& m) {
  return "{" + field("x", m.x) + ", " + field("y", m.y) + ", " + field("dir", m.dir) + ", " +
         field("speed", m.speed) + ", " + field("view", m.view) + "}";
}

inline std::string run(const TestMap::Run& r) {
  return "{\"vehicle\": {" + field("x", r.x) + ", " + field("y", r.y) + ", " +
         field("dir", r.dir) + "}, \"enemies\": " + list(r.enemies, martian) + "}";
}

}  // namespace map_text_detail

/// The map as the JSON text of a map file.
inline std::string mapText(const TestMap& map) {
  using namespace map_text_detail;
  return "{" + field("size", map.size) + ", \"timeLimit\": " + std::to_string(map.timeLimit) +
         ",\n \"vehicleParams\": " + motion(map.vehicle) +
         ",\n \"martianParams\": " + motion(map.martians) +
         ",\n \"craters\": " + list(map.craters, circle) +
         ",\n \"boulders\": " + list(map.boulders, circle) +
         ",\n \"runs\": " + list(map.runs, run) + "}\n";
}
