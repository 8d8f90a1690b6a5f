#include "net/connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "net/send_buffer.h"
#include "platform/errors.h"

namespace {

enum class Drained { Some, Nothing, End };

// One receive without waiting, its bytes dropped. End at the client's end of stream and
// at any error, a reset included: the game is over and has been reported.
Drained dropWaitingInput(int socket) {
  for (;;) {
    char chunk[4096];
    const ssize_t received = recv(socket, chunk, sizeof chunk, MSG_DONTWAIT);
    if (received > 0) return Drained::Some;
    if (received == 0) return Drained::End;
    if (errno == EINTR) continue;
    return errno == EAGAIN ? Drained::Nothing : Drained::End;
  }
}

// Closing with input unread would answer with a reset, and the client would lose what
// it has not read yet; so the client's own end of stream is awaited first. A client
// that stops reading is known by its undelivered bytes, whatever it still sends.
void awaitClientEnd(int socket, Clock& clock) {
  if (shutdown(socket, SHUT_WR) != 0) return;
  SimTime lastDelivery = clock.currentTime();
  int unsent = unsentBytes(socket);
  std::optional<SimTime> deliveredAt;
  SimTime lastStir = 0;  // the later of deliveredAt and the last byte from the client
  for (;;) {
    const Drained drained = dropWaitingInput(socket);
    if (drained == Drained::End) return;
    const SimTime now = clock.currentTime();
    const int unsentNow = unsentBytes(socket);
    if (unsentNow < unsent) lastDelivery = now;
    unsent = unsentNow;
    if (unsent > 0) {
      if (now - lastDelivery >= lingerIdleLimit) return;
    } else {
      if (!deliveredAt) {
        deliveredAt = now;
        lastStir = now;
      }
      if (drained == Drained::Some) lastStir = now;
      if (now - *deliveredAt >= lingerAfterDelivery || now - lastStir >= lingerIdleLimit) return;
    }
    if (drained == Drained::Nothing) clock.sleepFor(lingerPollPeriod);
  }
}

}  // namespace

void closeConnection(Connection& connection, Clock& clock) {
  // Each descriptor is closed once, even when the close fails.
  const int client = connection.clientFd;
  connection.clientFd = -1;
  if (client >= 0) {
    awaitClientEnd(client, clock);
    if (close(client) != 0) raiseSysErr();
  }
  const int listener = connection.listenFd;
  connection.listenFd = -1;
  if (listener >= 0 && close(listener) != 0) raiseSysErr();
}
