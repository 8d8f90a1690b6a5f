#include "net/connection.h"

#include <unistd.h>

#include "platform/errors.h"

void closeConnection(Connection& connection) {
  // Each descriptor is closed once, even when the close fails.
  const int client = connection.clientFd;
  connection.clientFd = -1;
  if (client >= 0 && close(client) != 0) raiseSysErr();
  const int listener = connection.listenFd;
  connection.listenFd = -1;
  if (listener >= 0 && close(listener) != 0) raiseSysErr();
}
