/*
 * Opens the server's TCP socket and waits for its client. openListeningSocket must succeed first,
 * since acceptClient takes its descriptor and the same port number for the waiting line.
 */
#include "startup/listening.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

#include "net/send_buffer.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "platform/text.h"

namespace {

void setOption(int socket, int level, int option, const void* value, socklen_t length) {
  if (setsockopt(socket, level, option, value, length) != 0) raiseSysErr();
}

}  // namespace

int openListeningSocket(std::int32_t port) {
  // Binding the low 16 bits of another number would listen on a port other than
  // the one the waiting line announces.
  if (port < 0 || port > 65535) raiseSysErr(EINVAL);
  const int listenSocket = socket(AF_INET, SOCK_STREAM, 0);
  if (listenSocket < 0) raiseSysErr();
  const int on = 1;
  // Set before bind, where it takes effect: a restarted server can then bind while old connections
  // on the port are still in TIME_WAIT.
  setOption(listenSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(listenSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    raiseSysErr();
  }
  if (listen(listenSocket, listenBacklog) != 0) raiseSysErr();
  return listenSocket;
}

int acceptClient(int listenSocket, std::int32_t port) {
  // The socket is already listening here, so a client started on seeing this line can connect at
  // once.
  writeStdoutLine("waiting for client connection on port " + intText(port) + "\n");
  int clientSocket;
  do {
    clientSocket = accept(listenSocket, nullptr, nullptr);
  } while (clientSocket < 0 && errno == EINTR);
  if (clientSocket < 0) raiseSysErr();
  // The first field turns lingering on, the second is its time in seconds.
  const linger lingerOption{1, lingerSeconds};
  setOption(clientSocket, SOL_SOCKET, SO_LINGER, &lingerOption, sizeof lingerOption);
  // Turns off Nagle's algorithm, which could hold back small messages while earlier data is
  // unacknowledged.
  const int on = 1;
  setOption(clientSocket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  limitSendStall(clientSocket, sendStallLimit);
  return clientSocket;
}
