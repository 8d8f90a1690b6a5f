#pragma once
// The listening socket and the accept of the one client.
#include <cstdint>

#include "net/connection.h"

inline constexpr int listenBacklog = 1;
// The socket's own linger time is the closing wait's idle limit.
inline constexpr int lingerSeconds = static_cast<int>(lingerIdleLimit / seconds(1));

/// An IPv4 TCP socket with SO_REUSEADDR, bound to 0.0.0.0:port, listening.
/// SysErr at the first failing call; a port outside 0..65535 is EINVAL before any call.
int openListeningSocket(std::int32_t port);

/// Writes the waiting line (Io when that fails), accepts one client (EINTR retried)
/// and sets SO_LINGER 2 s, TCP_NODELAY and the send stall limit (60 s) on it. SysErr when
/// a call fails.
int acceptClient(int listenSocket, std::int32_t port);
