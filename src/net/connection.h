#pragma once
// The listening socket and the one client socket, and how the service ends with them.
#include "platform/sim_time.h"

struct Connection {
  int listenFd = -1;
  int clientFd = -1;
};

/// The closing wait ends once the client has neither taken nor sent a byte for
/// lingerIdleLimit, and in any case after lingerLimit.
inline constexpr SimTime lingerIdleLimit = seconds(2);
inline constexpr SimTime lingerLimit = seconds(30);
/// How often the closing wait looks again while the client is quiet.
inline constexpr SimTime lingerPollPeriod = milliseconds(10);

/// Ends a healthy connection without a reset: half-closes the client socket, drops what
/// the client still sends until its end of stream (or a reset, or the limits above),
/// then closes the client socket, then the listening socket; SysErr when a close fails.
void closeConnection(Connection& connection, Clock& clock);
