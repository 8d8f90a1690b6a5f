#pragma once
// The listening socket and the one client socket, and how the service ends with them.
#include "platform/sim_time.h"

struct Connection {
  int listenFd = -1;
  int clientFd = -1;
};

/// The closing wait ends at the client's end of stream; while bytes are still unsent,
/// once nothing more has been delivered for lingerIdleLimit (what the client sends does
/// not count); once everything is delivered, lingerAfterDelivery after that moment or
/// after lingerIdleLimit without a byte from the client. Progressing delivery has no cap.
inline constexpr SimTime lingerIdleLimit = seconds(2);
inline constexpr SimTime lingerAfterDelivery = seconds(30);
/// How often the closing wait looks again while the client is quiet.
inline constexpr SimTime lingerPollPeriod = milliseconds(10);

/// Ends a healthy connection without a reset: half-closes the client socket, drops what
/// the client still sends until its end of stream (or a reset, or the bounds above),
/// then closes the client socket, then the listening socket; SysErr when a close fails.
void closeConnection(Connection& connection, Clock& clock);
