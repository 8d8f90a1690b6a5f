#include "mapfile/map_decoding.h"

#include <gmp.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include "mapfile/heading.h"
#include "platform/constants.h"
#include "platform/errors.h"

namespace {

[[noreturn]] void wrongCase(std::string_view what) {
  throw Failure("expected " + std::string(what));
}

JsonObject asObject(const JsonValue& value) {
  const auto object = value.object();
  if (!object) wrongCase("an object");
  return *object;
}

JsonArray asArray(const JsonValue& value) {
  const auto array = value.array();
  if (!array) wrongCase("an array");
  return *array;
}

double numberField(const JsonObject& object, std::string_view key) {
  return decodeNumber(findField(key, object.members));
}

}  // namespace

// Rounds the exact magnitude once: the top 53 bits, then the bit below them and
// whether anything lies further down decide, ties going to the even significand.
double integerToDouble(const mpz_class& integer) {
  const int sign = mpz_sgn(integer.get_mpz_t());
  if (sign == 0) return 0.0;
  mpz_class magnitude = abs(integer);
  const std::size_t bits = mpz_sizeinbase(magnitude.get_mpz_t(), 2);
  // Far past the largest double; also keeps the exponent below within an int.
  if (bits > 1025) return sign * std::numeric_limits<double>::infinity();
  if (bits <= 53) return sign * static_cast<double>(mpz_get_ui(magnitude.get_mpz_t()));
  const mp_bitcnt_t dropped = bits - 53;
  mpz_class top;
  mpz_tdiv_q_2exp(top.get_mpz_t(), magnitude.get_mpz_t(), dropped);
  std::uint64_t significand = mpz_get_ui(top.get_mpz_t());
  const bool half = mpz_tstbit(magnitude.get_mpz_t(), dropped - 1) != 0;
  const bool below = mpz_scan1(magnitude.get_mpz_t(), 0) < dropped - 1;
  if (half && (below || (significand & 1) != 0)) ++significand;
  // ldexp is exact here and overflows to infinity exactly where rounding does.
  return sign * std::ldexp(static_cast<double>(significand), static_cast<int>(dropped));
}

namespace {

// An infinite or NaN heading names no direction, nor does one so large that its
// turn into radians overflows: each would only show as NaN positions later.
Vec2 startDirection(double dir) {
  const Vec2 direction = headingVector(dir);
  if (!std::isfinite(direction.x) || !std::isfinite(direction.y)) {
    throw Failure("\"dir\" names no direction");
  }
  return direction;
}

// The rover's and a Martian's start poses share one rule; only a Martian has a speed.
Pose decodeStartPose(const JsonObject& object, bool readsSpeed) {
  const double x = numberField(object, "x");
  const double y = numberField(object, "y");
  const double dir = numberField(object, "dir");
  const Vec2 direction = startDirection(dir);
  const double speed = readsSpeed ? numberField(object, "speed") : 0.0;
  return Pose{speed, 0.0, normaliseHeading(dir), Vec2{x, y}, direction};
}

// No score lies farther from zero than 2 × |limit| + the largest penalty; a limit
// without room for that would end a run half-way, after its event letter.
SimTime withScoreRoom(SimTime timeLimit) {
  SimTime magnitude = timeLimit;
  SimTime room = 0;
  if ((timeLimit < 0 && __builtin_sub_overflow(SimTime{0}, timeLimit, &magnitude)) ||
      __builtin_mul_overflow(magnitude, SimTime{2}, &room) ||
      __builtin_add_overflow(room, crashPenalty, &room)) {
    raise(ErrorKind::Overflow);
  }
  return timeLimit;
}

}  // namespace

double decodeNumber(const JsonValue& value) {
  if (const auto real = value.real()) return *real;
  if (const auto integer = value.integer()) {
    // Conversion rounds to nearest, ties to even, as the exact rule does.
    if (const auto small = integer->small()) return static_cast<double>(*small);
    return integerToDouble(integer->exact());
  }
  wrongCase("a number");
}

SimTime decodeMilliseconds(const JsonValue& value) {
  const auto integer = value.integer();
  if (!integer) wrongCase("an integer");
  const auto milliseconds = integer->small();
  if (!milliseconds) raise(ErrorKind::Overflow);
  SimTime nanoseconds = 0;
  if (__builtin_mul_overflow(static_cast<SimTime>(*milliseconds), SimTime{1'000'000}, &nanoseconds)) {
    raise(ErrorKind::Overflow);
  }
  return nanoseconds;
}

SimTime decodeTimeLimit(const JsonValue& value) { return withScoreRoom(decodeMilliseconds(value)); }

MotionParams decodeMotionParams(const JsonObject& map, std::string_view key) {
  const JsonObject& object = asObject(findField(key, map.members));
  MotionParams params;
  params.maxSpeed = numberField(object, "maxSpeed");
  params.accel = numberField(object, "accel");
  params.brake = numberField(object, "brake");
  params.turn = numberField(object, "turn");
  params.hardTurn = numberField(object, "hardTurn");
  params.rotAccel = numberField(object, "rotAccel");
  params.frontView = numberField(object, "frontView");
  params.rearView = numberField(object, "rearView");
  return params;
}

void decodeObstacles(const JsonObject& map, std::string_view key, Obstacle (*shape)(const Circle&),
                     std::vector<Obstacle>& obstacles) {
  const JsonArray& array = asArray(findField(key, map.members));
  obstacles.reserve(obstacles.size() + array.elements.size());
  for (const JsonValue& element : array.elements) obstacles.push_back(shape(decodeCircle(element)));
}

Circle decodeCircle(const JsonValue& element) {
  const JsonObject& object = asObject(element);
  Circle circle;
  circle.centre.x = numberField(object, "x");
  circle.centre.y = numberField(object, "y");
  circle.radius = numberField(object, "r");
  return circle;
}

std::vector<RunSpec> decodeRuns(const JsonValue& value) {
  const JsonArray& array = asArray(value);
  std::vector<RunSpec> runs;
  runs.reserve(array.elements.size());
  for (const JsonValue& element : array.elements) runs.push_back(decodeRun(element));
  return runs;
}

RunSpec decodeRun(const JsonValue& value) {
  const JsonObject& object = asObject(value);
  RunSpec run;
  run.vehicle = decodeVehiclePose(findField("vehicle", object.members));
  const JsonArray& enemies = asArray(findField("enemies", object.members));
  run.martians.reserve(enemies.elements.size());
  std::int32_t index = 0;
  for (const JsonValue& element : enemies.elements) {
    std::int32_t next = 0;
    if (__builtin_add_overflow(index, 1, &next)) raise(ErrorKind::Overflow);
    run.martians.push_back(decodeMartianSpec(asObject(element), index));
    index = next;
  }
  return run;
}

Pose decodeVehiclePose(const JsonValue& value) { return decodeStartPose(asObject(value), false); }

Pose decodeMartianPose(const JsonObject& element) { return decodeStartPose(element, true); }

MartianSpec decodeMartianSpec(const JsonObject& element, std::int32_t index) {
  const Pose pose = decodeMartianPose(element);
  const double view = numberField(element, "view");
  return MartianSpec{view, index, "wander", pose};
}
