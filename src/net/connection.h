#pragma once
// The listening socket and the one client socket, closed in that order at the end.
struct Connection {
  int listenFd = -1;
  int clientFd = -1;
};

/// Closes the client socket, then the listening socket; SysErr when a close fails.
void closeConnection(Connection& connection);
