#pragma once
// The client's steering commands and their effect on the rover's controls.
#include <string_view>

#include "mapfile/world.h"
#include "net/command_reader.h"

/// Complete commands one round start may drop; the last of them is already a failure.
inline constexpr int inputFlushBudget = 1000;

/// Applies one non-empty command to `control`, each component saturating at its bound;
/// a command outside the set raises the "illegal command" failure and leaves `control`.
void applyCommands(std::string_view command, ControlState& control);

/// The command poll's work: applies in order the complete commands already held and
/// those its receives bring (PollReading: no receive once they have brought 1024 bytes
/// or more), up to the first empty one; the rest waits for the next poll. Run-over test
/// and re-insertion are the scheduler's.
void pollCommands(CommandReader& reader, ControlState& control);

/// Drops the complete commands waiting at a round start, up to the first empty one;
/// "excessive input" when the budget runs out.
void discardPendingInput(CommandReader& reader);
