#pragma once
// The seven kinds of scheduled action.
#include <memory>
#include <variant>

#include "platform/sim_time.h"

/// What a round's periodic events share, built once per round start.
struct RoundRecords;
using RoundRecordsRef = std::shared_ptr<const RoundRecords>;

// GCC 12 at -O3 takes the queue's swaps of the variant for reads of an alternative never
// constructed. The warning is false, and a default for every member does not quiet it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
struct NextRound {};
struct VehicleStep { SimTime period = 0; RoundRecordsRef round; };
struct MartianStep { SimTime period = 0; RoundRecordsRef round; };
struct TelemetryTick { SimTime period = 0; RoundRecordsRef round; };
struct CommandPoll { SimTime period = 0; RoundRecordsRef round; };
/// Sent once, at the step time of the vehicle step that bounced.
struct ExtraTelemetry { RoundRecordsRef round; };
struct TimeLimit {};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

using Event = std::variant<NextRound, VehicleStep, MartianStep, TelemetryTick, CommandPoll,
                           ExtraTelemetry, TimeLimit>;
