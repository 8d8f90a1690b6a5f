/*
 * Builds the client's text messages field by field in the shared SendBuffer and finishes each one
 * through endMessage, whose ';' and flush mark its end. Fields are separated by single spaces:
 * writeReal brings its own trailing space, while writeAngle, writeMillis and the letters do not,
 * so their callers append one. Telemetry first settles the elapsed time, the control letters and
 * the visibility flags, then writes the header, the rover's pose and an entry for each flagged
 * object.
 */
#include "net/messages.h"

#include <string_view>
#include <type_traits>
#include <variant>

#include "martians/martian.h"
#include "net/number_text.h"
#include "platform/checked_time.h"
#include "platform/errors.h"

void endMessage(SendBuffer& buffer) {
  appendByte(buffer, ';');
  // appendByte flushes a full buffer before storing, so the fill is 1 to 1200 here and the flush
  // leaves the buffer empty for the next message.
  flushSendBuffer(buffer, buffer.fill());
}

namespace {

constexpr std::string_view accelLetters = "b-a";
constexpr std::string_view turnLetters = "Rr-lL";

void writeCircleEntry(SendBuffer& buffer, char letter, const Circle& circle) {
  appendByte(buffer, letter);
  appendByte(buffer, ' ');
  writeReal(buffer, circle.centre.x);
  writeReal(buffer, circle.centre.y);
  writeReal(buffer, circle.radius);
}

void writePoseFields(SendBuffer& buffer, const Pose& pose) {
  writeReal(buffer, pose.pos.x);
  writeReal(buffer, pose.pos.y);
  writeAngle(buffer, pose.heading);
  appendByte(buffer, ' ');
  writeReal(buffer, pose.speed);
}

// The command input keeps the controls within range, so a value outside the
// letter table is a fault of the program, not of the client.
char controlLetter(std::string_view letters, int lowest, int value) {
  // The lowest value maps to the first letter: a turn of -1 with lowest -2 gives index 1, 'r'.
  // Widening before the subtraction keeps it from overflowing for any int.
  const long long index = static_cast<long long>(value) - lowest;
  if (index < 0 || index >= static_cast<long long>(letters.size())) raise(ErrorKind::Match);
  return letters[static_cast<std::size_t>(index)];
}

}  // namespace

void sendInitMessage(const World& world, SendBuffer& buffer) {
  const double side = 2.0 * world.halfSize;
  const MotionParams& params = world.vehicleParams;
  appendByte(buffer, 'I');
  appendByte(buffer, ' ');
  writeReal(buffer, side);
  writeReal(buffer, side);
  writeMillis(buffer, world.timeLimit);
  appendByte(buffer, ' ');
  writeReal(buffer, params.rearView);
  writeReal(buffer, params.frontView);
  writeReal(buffer, params.maxSpeed);
  writeAngle(buffer, params.turn);
  appendByte(buffer, ' ');
  writeAngle(buffer, params.hardTurn);
  appendByte(buffer, ' ');
  endMessage(buffer);
}

void sendEventMessage(char letter, SimTime elapsed, SendBuffer& buffer) {
  appendByte(buffer, letter);
  appendByte(buffer, ' ');
  writeMillis(buffer, elapsed);
  appendByte(buffer, ' ');
  endMessage(buffer);
}

void writeObjectEntry(SendBuffer& buffer, const WorldObject& object) {
  // The last branch takes whatever the tests before it leave and writes the shared homeCircle, so
  // a new kind of object needs a branch of its own.
  std::visit(
      [&buffer](const auto& item) {
        using Item = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<Item, MartianObject>) {
          appendByte(buffer, 'm');
          appendByte(buffer, ' ');
          writePoseFields(buffer, item.martian->pose);
        } else if constexpr (std::is_same_v<Item, Boulder>) {
          writeCircleEntry(buffer, 'b', item.circle);
        } else if constexpr (std::is_same_v<Item, Crater>) {
          writeCircleEntry(buffer, 'c', item.circle);
        } else {
          writeCircleEntry(buffer, 'h', homeCircle);
        }
      },
      object);
}

void sendTelemetry(SimTime dueTime, const TelemetryContext& context) {
  World& world = *context.world;
  SendBuffer& buffer = *context.sendBuffer;
  const SimTime elapsed = subtractTime(dueTime, *context.runStart);
  // Both letters are looked up before anything is appended, so a control out of range raises
  // without leaving half a message in the buffer.
  const char letters[2] = {controlLetter(accelLetters, -1, world.control.accel),
                           controlLetter(turnLetters, -2, world.control.turn)};
  updateVisibility(world, context.viewEllipse, *context.visibilityLists);

  const Pose pose = world.vehiclePose;
  appendByte(buffer, 'T');
  appendByte(buffer, ' ');
  writeMillis(buffer, elapsed);
  appendByte(buffer, ' ');
  appendString(buffer, std::string_view(letters, 2));
  appendByte(buffer, ' ');
  writePoseFields(buffer, pose);
  for (const TrackedObject& tracked : world.trackedObjects) {
    if (*tracked.visible == 1) writeObjectEntry(buffer, tracked.object);
  }
  endMessage(buffer);
}
