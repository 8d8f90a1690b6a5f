#pragma once
// The initialisation, event and telemetry messages to the client.
#include "mapfile/world.h"
#include "net/send_buffer.h"
#include "net/visibility.h"
#include "platform/sim_time.h"

/// What a telemetry message works on; the pointers refer to the server state's cells
/// and are never null.
struct TelemetryContext {
  World* world = nullptr;
  ViewEllipse viewEllipse;
  const SimTime* runStart = nullptr;
  SendBuffer* sendBuffer = nullptr;
  VisibilityLists* visibilityLists = nullptr;
};

/// "I": side length twice, time limit, rear and front view, top speed, turn rates.
void sendInitMessage(const World& world, SendBuffer& buffer);

/// Closes the message with ";" and sends everything buffered.
void endMessage(SendBuffer& buffer);

/// `letter` ("B", "K", "C" or "S") and the elapsed time of the step that found it.
void sendEventMessage(char letter, SimTime elapsed, SendBuffer& buffer);

/// Appends the entry of one visible object, each number followed by a space.
void writeObjectEntry(SendBuffer& buffer, const WorldObject& object);

/// Updates visibility, then sends "T" with the time since the round's start, the
/// control letters, the rover's pose and every object now visible.
void sendTelemetry(SimTime dueTime, const TelemetryContext& context);
