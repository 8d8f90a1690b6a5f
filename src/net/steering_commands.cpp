#include "net/steering_commands.h"

#include <string>

#include "platform/errors.h"

namespace {

struct SteeringCommand {
  std::string_view text;
  int turnStep;
  int accelStep;
};

constexpr SteeringCommand steeringCommands[] = {
    {"a", 0, 1},   {"l", 1, 0},  {"al", 1, 1}, {"bl", 1, -1},
    {"br", -1, -1}, {"ar", -1, 1}, {"r", -1, 0}, {"b", 0, -1},
};

constexpr int maxTurn = 2;
constexpr int maxAccel = 1;

// Moves one step toward the bound on the side of `step`, stopping at that bound.
int stepToward(int value, int step, int bound) {
  if (step == 0) return value;
  int moved = 0;
  if (__builtin_add_overflow(value, step, &moved)) raise(ErrorKind::Overflow);
  if (step > 0) return moved > bound ? bound : moved;
  return moved < -bound ? -bound : moved;
}

}  // namespace

void applyCommands(std::string_view command, ControlState& control) {
  for (const SteeringCommand& entry : steeringCommands) {
    if (entry.text != command) continue;
    control = ControlState{stepToward(control.turn, entry.turnStep, maxTurn),
                           stepToward(control.accel, entry.accelStep, maxAccel)};
    return;
  }
  // Escaped: the client's bytes must not drive the operator's terminal.
  raiseFailure("illegal command \"" + escapeText(command) + "\"");
}

void pollCommands(CommandReader& reader, ControlState& control) {
  // Bounded by bytes, so a flooding client cannot hold simulated time still, while a
  // client that sends less between two polls meets the reader's own rules.
  PollReading poll(reader);
  for (std::string command = poll.next(); !command.empty(); command = poll.next()) {
    applyCommands(command, control);
  }
}

void discardPendingInput(CommandReader& reader) {
  for (int budget = inputFlushBudget;; --budget) {
    if (budget == 0) raiseFailure("excessive input");
    if (readCommand(reader).empty()) return;
  }
}
