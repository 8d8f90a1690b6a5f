#pragma once
// The decoding step of each map key. Every fault of the wrong JSON case is a Failure.
#include <cstdint>
#include <string_view>
#include <vector>

#include "json/json_value.h"
#include "mapfile/world.h"

/// A JSON real as it is, a JSON integer rounded once to the nearest double (ties to even).
double decodeNumber(const JsonValue& value);

/// The rounding of any integer by its exact bits, which the 64-bit fast path matches.
double integerToDouble(const mpz_class& integer);

/// A JSON integer of milliseconds as nanoseconds; Overflow when that does not fit SimTime.
SimTime decodeMilliseconds(const JsonValue& value);

/// The time limit: decodeMilliseconds, and Overflow unless 2 × |limit| + 1000 ms fits
/// SimTime, so that every time and score of a run is representable.
SimTime decodeTimeLimit(const JsonValue& value);

/// The eight motion parameters under `key` of the top-level object.
MotionParams decodeMotionParams(const JsonObject& map, std::string_view key);

/// Adds the circles ("x", "y", "r") of the array under `key` to `obstacles` in file
/// order, each made into an obstacle by `shape`.
void decodeObstacles(const JsonObject& map, std::string_view key, Obstacle (*shape)(const Circle&),
                     std::vector<Obstacle>& obstacles);
Circle decodeCircle(const JsonValue& element);

/// The runs in file order; an empty array gives an empty list (the World refuses it).
std::vector<RunSpec> decodeRuns(const JsonValue& value);
RunSpec decodeRun(const JsonValue& value);

/// The rover's start pose: speed 0 whatever the object holds.
Pose decodeVehiclePose(const JsonValue& value);
Pose decodeMartianPose(const JsonObject& element);
MartianSpec decodeMartianSpec(const JsonObject& element, std::int32_t index);
