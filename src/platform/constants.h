#pragma once
// Process-wide constants: periods, delays, penalties and number formats.
#include <numbers>

#include "platform/sim_time.h"

constexpr SimTime stepPeriod = milliseconds(10);
/// The step length of every motion step, derived from stepPeriod: the double nearest 0.01.
constexpr double stepSeconds = static_cast<double>(stepPeriod) / 1'000'000'000.0;
constexpr SimTime pollPeriod = milliseconds(50);
constexpr SimTime martianPeriod = milliseconds(50);
constexpr SimTime telemetryPeriod = milliseconds(100);
constexpr SimTime nextRunDelay = seconds(1);
constexpr SimTime timeoutPenalty = milliseconds(100);
constexpr SimTime killPenalty = milliseconds(600);
constexpr SimTime crashPenalty = milliseconds(1000);
constexpr SimTime redisplayPeriod = milliseconds(100);
constexpr SimTime sleepThreshold = milliseconds(5);
constexpr double degToRad = std::numbers::pi / 180.0;
/// 1 - sqrt(0.5) computed in float: the shape of the viewer's marker triangles.
inline const float triangleBaseRatio = 1.0f - __builtin_sqrtf(0.5f);
constexpr int realDecimals = 3;
constexpr int angleDecimals = 1;
