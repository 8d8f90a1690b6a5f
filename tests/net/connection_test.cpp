/*
 * Checks how long closeConnection waits for the client, using a real socket pair but simulated
 * time. The clock's sleep hook plays the client, so reads, sends and the end of its side happen
 * between the looks of the code under test. Each case then compares the time waited, the bytes
 * left unread and the state of the descriptors.
 */
#include "net/connection.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "fake_clock.h"
#include "millis.h"
#include "command_socket_pair.h"

namespace {

// Without waiting, takes what is there up to `most`. Nothing available, an error and the end of
// the stream all come back as an empty string.
std::string takeAvailable(int fd, std::size_t most) {
  std::string bytes(most, '\0');
  const ssize_t n = recv(fd, bytes.data(), most, MSG_DONTWAIT);
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

std::size_t takeAll(int fd) {
  std::size_t total = 0;
  for (std::size_t n; (n = takeAvailable(fd, 4096).size()) > 0;) total += n;
  return total;
}

// Every 1.5 s of the wait the client takes one of the server's 1000-byte sends, up to
// `lastTake`; at every look it also sends a command when `sending`, and after its last
// take it ends its side when `endsAfterReading`.
std::function<void(SocketPair&, SimTime)> takesEvery1500ms(SimTime lastTake, bool sending,
                                                           bool endsAfterReading) {
  // Captures by copy, because the function outlives the arguments it was made from.
  return [=](SocketPair& p, SimTime elapsed) {
    if (elapsed % (1'500 * ms) == 0 && elapsed <= lastTake) takeAvailable(p.clientFd, 1000);
    if (sending) p.send("a;");
    if (endsAfterReading && elapsed == lastTake) shutdown(p.clientFd, SHUT_WR);
  };
}

struct WaitCase {
  const char* description;
  int unreadSends;  // 1000-byte sends of the server, not yet read by the client
  std::function<void(SocketPair&)> before;
  std::function<void(SocketPair&, SimTime elapsed)> atEachSleep;
  SimTime waited;
  std::size_t leftUnread;  // bytes the client has not read when the wait ends
};

// Three limits show in the numbers: 2 s without a delivery, 30 s after everything was delivered,
// and the client's own end. Ten takes up to 15 s leave 30 of 40 sends unread, and the wait ends at
// 17 s even though commands keep coming. The slow reader empties 4000 bytes in eight looks of 10
// ms, then 2 s pass: 2080 ms.
TEST(CloseConnection, WaitsForTheClientsEndWhileItReadsAndNoLongerOnceItStops) {
  const auto nothing = [](SocketPair&) {};
  const WaitCase cases[] = {
      {"client already ended its side", 0, [](SocketPair& p) { shutdown(p.clientFd, SHUT_WR); },
       [](SocketPair&, SimTime) {}, 0, 0},
      {"client sends more, then ends", 0,
       [](SocketPair& p) {
         p.send("a;l;");
         p.closeClient();
       },
       [](SocketPair&, SimTime) {}, 0, 0},
      {"client ends after a while", 0, nothing,
       [](SocketPair& p, SimTime) { shutdown(p.clientFd, SHUT_WR); }, 10 * ms, 0},
      {"everything delivered, client quiet", 0, nothing, [](SocketPair&, SimTime) {},
       2'000 * ms, 0},
      {"everything delivered, client keeps sending", 0, nothing,
       [](SocketPair& p, SimTime) { p.send("a;"); }, 30'000 * ms, 0},
      {"reads every 1.5 s for 60 s while sending, then ends", 40, nothing,
       takesEvery1500ms(60'000 * ms, true, true), 60'000 * ms, 0},
      {"reads every 1.5 s while sending, no end: 30 s after all was delivered", 4, nothing,
       takesEvery1500ms(6'000 * ms, true, false), 36'000 * ms, 0},
      {"reads every 1.5 s, then quiet: 2 s after the last delivery", 4, nothing,
       takesEvery1500ms(6'000 * ms, false, false), 8'000 * ms, 0},
      {"stops reading but keeps sending: 2 s after the last delivery", 40, nothing,
       takesEvery1500ms(15'000 * ms, true, false), 17'000 * ms, 30'000},
      {"slow reader: 500 bytes per look, then quiet", 4, nothing,
       [](SocketPair& p, SimTime) { takeAvailable(p.clientFd, 500); }, 2'080 * ms, 0},
  };
  const std::string piece(1000, 'x');
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.description);
    SocketPair pair;
    for (int i = 0; i < c.unreadSends; ++i) {
      ASSERT_EQ(send(pair.serverFd, piece.data(), piece.size(), 0), 1000);
    }
    c.before(pair);
    FakeClock clock;
    const SimTime start = clock.now;
    clock.onSleep = [&] { c.atEachSleep(pair, clock.now - start); };
    Connection connection{open("/dev/null", O_RDONLY), pair.serverFd};
    // Copied first, as closeConnection sets the field to −1.
    const int listener = connection.listenFd;
    closeConnection(connection, clock);
    EXPECT_EQ(clock.now - start, c.waited);
    EXPECT_EQ(connection.clientFd, -1);
    EXPECT_EQ(connection.listenFd, -1);
    // This must come before the next open, which could reuse the freed number and make the closed
    // descriptor look valid.
    EXPECT_EQ(fcntl(listener, F_GETFD), -1) << "listening socket closed";
    pair.serverFd = open("/dev/null", O_RDONLY);  // for the pair's own close
    // In the case where the client closed its own end, there is nothing left to read from.
    if (pair.clientFd < 0) continue;
    EXPECT_EQ(takeAll(pair.clientFd), c.leftUnread);
    char byte = 0;
    // A result of 0 means the server's side has ended; a stream merely empty would give −1. The
    // unread bytes have to be drained first.
    EXPECT_EQ(recv(pair.clientFd, &byte, 1, MSG_DONTWAIT), 0) << "end of stream";
  }
}

}  // namespace
