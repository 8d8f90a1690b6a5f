#pragma once
// The seven kinds of scheduled action.
#include <memory>
#include <variant>

#include "platform/sim_time.h"

/// What a round's periodic events share, built once per round start.
struct RoundRecords;
using RoundRecordsRef = std::shared_ptr<const RoundRecords>;

struct NextRound {};
struct VehicleStep { SimTime period = 0; RoundRecordsRef round; };
struct MartianStep { SimTime period = 0; RoundRecordsRef round; };
struct TelemetryTick { SimTime period = 0; RoundRecordsRef round; };
struct CommandPoll { SimTime period = 0; RoundRecordsRef round; };
/// Sent once, at the step time of the vehicle step that bounced.
struct ExtraTelemetry { RoundRecordsRef round; };
struct TimeLimit {};

using Event = std::variant<NextRound, VehicleStep, MartianStep, TelemetryTick, CommandPoll,
                           ExtraTelemetry, TimeLimit>;
