#pragma once
// The map files of the end-to-end games, written from a plain description:
//
//   Game game(mapText({.timeLimit = 300, .craters = {{30, 30, 4}}, .runs = {{-40, 25, 0}}}));
//
// Numbers are written in their shortest exact form, so the server reads the very
// values the test holds.
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <utility>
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

// Every text here is built by appending: GCC 12 at -O3 takes `"text" + std::string`
// for an overlapping copy (-Wrestrict), and warnings are errors.

inline std::string number(double value) {
  char digits[32];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, end);
}

inline std::string object(std::initializer_list<std::pair<const char*, double>> fields) {
  std::string text = "{";
  for (const auto& [key, value] : fields) {
    if (text.size() > 1) text += ", ";
    text += '"';
    text += key;
    text += "\": ";
    text += number(value);
  }
  text += '}';
  return text;
}

template <typename Item, typename Write>
std::string list(const std::vector<Item>& items, Write write) {
  std::string text = "[";
  for (const Item& item : items) {
    if (text.size() > 1) text += ", ";
    text += write(item);
  }
  text += ']';
  return text;
}

inline std::string motion(const TestMap::Motion& m) {
  return object({{"maxSpeed", m.maxSpeed}, {"accel", m.accel}, {"brake", m.brake}, {"turn", m.turn},
                 {"hardTurn", m.hardTurn}, {"rotAccel", m.rotAccel}, {"frontView", m.frontView},
                 {"rearView", m.rearView}});
}

inline std::string circle(const TestMap::Circle& c) {
  return object({{"x", c.x}, {"y", c.y}, {"r", c.r}});
}

inline std::string martian(const TestMap::Martian& m) {
  return object({{"x", m.x}, {"y", m.y}, {"dir", m.dir}, {"speed", m.speed}, {"view", m.view}});
}

inline std::string run(const TestMap::Run& r) {
  std::string text = "{\"vehicle\": ";
  text += object({{"x", r.x}, {"y", r.y}, {"dir", r.dir}});
  text += ", \"enemies\": ";
  text += list(r.enemies, martian);
  text += '}';
  return text;
}

}  // namespace map_text_detail

/// The map as the JSON text of a map file.
inline std::string mapText(const TestMap& map) {
  using namespace map_text_detail;
  std::string text = "{\"size\": ";
  text += number(map.size);
  text += ", \"timeLimit\": ";
  text += std::to_string(map.timeLimit);
  text += ",\n \"vehicleParams\": ";
  text += motion(map.vehicle);
  text += ",\n \"martianParams\": ";
  text += motion(map.martians);
  text += ",\n \"craters\": ";
  text += list(map.craters, circle);
  text += ",\n \"boulders\": ";
  text += list(map.boulders, circle);
  text += ",\n \"runs\": ";
  text += list(map.runs, run);
  text += "}\n";
  return text;
}
