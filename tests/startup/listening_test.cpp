/*
 * Checks the listening socket and the accepted client socket on the real loopback network, reading
 * back with getsockopt what the code under test has set. Port 0 lets the kernel choose a free
 * port, and boundPort finds out which, so the tests need no fixed number.
 */
#include "startup/listening.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace {

int boundPort(int socket) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

int intOption(int socket, int level, int option) {
  int value = -1;
  socklen_t length = sizeof value;
  getsockopt(socket, level, option, &value, &length);
  return value;
}

int connectTo(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

// Returns 0 when the socket opens, closing it again; otherwise the errno that SysErr carries,
// after checking that its message is the system's text for it.
int sysErrNumber(std::int32_t port) {
  try {
    close(openListeningSocket(port));
  } catch (const SysErr& e) {
    EXPECT_EQ(e.message(), std::strerror(e.errorNumber()));
    return e.errorNumber();
  }
  return 0;
}

TEST(OpenListeningSocket, ListensWithAddressReuse) {
  const int listener = openListeningSocket(0);
  EXPECT_NE(boundPort(listener), 0);
  EXPECT_EQ(intOption(listener, SOL_SOCKET, SO_REUSEADDR), 1);
  EXPECT_EQ(intOption(listener, SOL_SOCKET, SO_ACCEPTCONN), 1);
  close(listener);
}

TEST(OpenListeningSocket, BusyPortIsAddrInUse) {
  const int first = openListeningSocket(0);
  // The first listener is still open here; address reuse does not let a second one listen on the
  // same port.
  EXPECT_EQ(sysErrNumber(boundPort(first)), EADDRINUSE);
  close(first);
}

TEST(OpenListeningSocket, PortOutsideTheRangeIsInvalidBeforeAnySocket) {
  // Squeezed into 16 bits, 65536 would become 0 and 70000 would become 4464, both valid requests,
  // so the range has to be checked on the full number.
  for (std::int32_t port : {-1, 65536, 70000, -2147483647 - 1, 2147483647}) {
    EXPECT_EQ(sysErrNumber(port), EINVAL) << port;
  }
}

TEST(AcceptClient, AnnouncesThenAcceptsAClientThatConnectedEarly) {
  const int listener = openListeningSocket(0);
  const int port = boundPort(listener);
  // Connected before the waiting line: the listen queue holds it for the accept.
  const int client = connectTo(port);
  testing::internal::CaptureStdout();
  // The printed line shows the number passed in, 0, not the port the listener is bound to.
  const int accepted = acceptClient(listener, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "waiting for client connection on port 0\n");

  EXPECT_EQ(intOption(accepted, IPPROTO_TCP, TCP_NODELAY), 1);
  linger lingerOption{};
  socklen_t length = sizeof lingerOption;
  getsockopt(accepted, SOL_SOCKET, SO_LINGER, &lingerOption, &length);
  EXPECT_EQ(lingerOption.l_onoff, 1);
  EXPECT_EQ(lingerOption.l_linger, 2);
  timeval sendTimeout{};
  // getsockopt writes the returned size into length, so it is set anew for the other type.
  length = sizeof sendTimeout;
  getsockopt(accepted, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, &length);
  // A stalled send looks at the delivery every second and gives up after sixty.
  EXPECT_EQ(sendTimeout.tv_sec, 1);
  EXPECT_EQ(sendTimeout.tv_usec, 0);
  close(accepted);
  close(client);
  close(listener);
}

}  // namespace
