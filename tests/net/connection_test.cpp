#include "net/connection.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "command_socket_pair.h"

namespace {

// Each sleep of the closing wait advances the time and lets the client act.
class ActingClock final : public Clock {
 public:
  SimTime now = seconds(100);
  std::function<void()> onSleep = [] {};
  SimTime currentTime() override { return now; }
  void sleepFor(SimTime duration) override {
    now += duration;
    onSleep();
  }
};

std::string takeAvailable(int fd, std::size_t most) {
  std::string bytes(most, '\0');
  const ssize_t n = recv(fd, bytes.data(), most, MSG_DONTWAIT);
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

struct WaitCase {
  const char* description;
  std::string unreadByClient;  // sent by the server before the close, 1000-byte sends
  std::function<void(SocketPair&)> before;
  std::function<void(SocketPair&)> atEachSleep;
  SimTime waited;
};

TEST(CloseConnection, WaitsForTheClientsEndWithinItsBounds) {
  const std::string output(4000, 'x');
  const WaitCase cases[] = {
      {"client already ended its side", "", [](SocketPair& p) { shutdown(p.clientFd, SHUT_WR); },
       [](SocketPair&) {}, 0},
      {"client sends more, then ends", "",
       [](SocketPair& p) {
         p.send("a;l;");
         p.closeClient();
       },
       [](SocketPair&) {}, 0},
      {"client ends after a while", "", [](SocketPair&) {},
       [](SocketPair& p) { shutdown(p.clientFd, SHUT_WR); }, lingerPollPeriod},
      {"quiet client that never ends", "", [](SocketPair&) {}, [](SocketPair&) {},
       lingerIdleLimit},
      {"client that keeps sending", "", [](SocketPair&) {}, [](SocketPair& p) { p.send("a;"); },
       lingerLimit},
      {"slow reader: 500 bytes per look, then quiet", output, [](SocketPair&) {},
       [](SocketPair& p) { takeAvailable(p.clientFd, 500); },
       8 * lingerPollPeriod + lingerIdleLimit},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.description);
    SocketPair pair;
    for (std::size_t at = 0; at < c.unreadByClient.size(); at += 1000) {
      ASSERT_EQ(send(pair.serverFd, c.unreadByClient.data() + at, 1000, 0), 1000);
    }
    c.before(pair);
    ActingClock clock;
    clock.onSleep = [&] { c.atEachSleep(pair); };
    const SimTime start = clock.now;
    Connection connection{open("/dev/null", O_RDONLY), pair.serverFd};
    const int listener = connection.listenFd;
    closeConnection(connection, clock);
    EXPECT_EQ(clock.now - start, c.waited);
    EXPECT_EQ(connection.clientFd, -1);
    EXPECT_EQ(connection.listenFd, -1);
    EXPECT_EQ(fcntl(listener, F_GETFD), -1) << "listening socket closed";
    pair.serverFd = open("/dev/null", O_RDONLY);  // for the pair's own close
    if (pair.clientFd < 0) continue;
    EXPECT_EQ(takeAvailable(pair.clientFd, 4096).size(), 0U) << "the wait outlasts the reading";
    char byte = 0;
    EXPECT_EQ(recv(pair.clientFd, &byte, 1, MSG_DONTWAIT), 0) << "end of stream";
  }
}

}  // namespace
