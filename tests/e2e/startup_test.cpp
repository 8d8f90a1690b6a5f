// The server's start-up seen from outside: command line, map before socket, the
// listening socket, the waiting line and the end-of-process summary.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "e2e_support.h"
#include "map_text.h"

namespace {

// The long limit leaves the client's departure as what ends the games played on this map.
const std::string validMap = mapText({.timeLimit = 60000,
                                      .vehicle = {10, 2, 4, 20, 60, 120, 30, 5},
                                      .martians = {5, 1, 2, 20, 40, 90, 20, 5},
                                      .runs = {{40, 40, 0}}});

/// A socket listening on a free port of every local address, as another server would.
class PortHolder {
 public:
  // The port stays taken until the destructor runs, so a holder must live as long as the server it
  // is meant to obstruct.
  PortHolder() : port_(freePort()) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // listen is tried only after a successful bind, and bound_ needs both. The outcome is stored
    // because gtest's fatal assertions cannot be used in a constructor; each test asserts bound()
    // itself.
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
             listen(fd_, 1) == 0;
  }
  ~PortHolder() { close(fd_); }
  bool bound() const { return bound_; }
  std::string port() const { return std::to_string(port_); }

 private:
  int port_;
  int fd_ = -1;
  bool bound_ = false;
};

class StartupTest : public testing::Test {
 protected:
  // Every test gets a fresh directory with a valid map.json, so a failure there comes from the
  // arguments, the port or a file the test adds.
  StartupTest() { dir.writeFile("map.json", validMap); }
  TempDir dir;
};

// The rows also fix the order of the checks. "-p abc" alone reports the bad value although the
// file is missing too, while "-p 9000" alone gets the usage line, so the value is parsed before
// the file is looked for. A last word is taken as the file name even when it is "-p". The large
// value, 21474836470, is beyond a 32-bit int.
TEST_F(StartupTest, CommandLineFaultsEndBeforeAnyFileOrSocket) {
  const std::string usage = "usage: server [-v] [-p port] file\n";
  struct Case {
    const char* description;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"no arguments", {}, usage},
      {"-v alone", {"-v"}, usage},
      {"-v last after a port", {"-p", "9000", "-v"}, usage},
      {"port pair without a file", {"-p", "9000"}, usage},
      {"word after the file", {"map.json", "map.json"}, usage},
      {"unknown option before the file", {"-x", "map.json"}, usage},
      {"value without digits", {"-p", "abc", "map.json"}, "uncaught exception: Option\n"},
      {"value without digits, alone", {"-p", "abc"}, "uncaught exception: Option\n"},
      {"-v taken as the value", {"-p", "-v", "map.json"}, "uncaught exception: Option\n"},
      {"value too large", {"-p", "21474836470", "map.json"}, "uncaught exception: Overflow\n"},
      {"final -p names a missing file", {"-p"}, "uncaught exception: Io\n"},
      {"missing map file", {"missing.json"}, "uncaught exception: Io\n"},
      {"missing map file with a port", {"-p", "9000", "missing.json"},
       "uncaught exception: Io\n"},
  };
  for (const Case& c : cases) {
    const ServerResult result = runServer(c.args, dir.path());
    EXPECT_EQ(result.status, 1) << c.description;
    EXPECT_EQ(result.out, "") << c.description;
    EXPECT_EQ(result.err, c.err) << c.description;
  }
}

// This failure goes to stdout, and stderr stays empty: neither an "uncaught exception" line nor
// the summary appears.
TEST_F(StartupTest, BusyPortIsAnErrorLineOnStdout) {
  PortHolder holder;
  ASSERT_TRUE(holder.bound());
  const ServerResult result = runServer({"-p", holder.port(), "map.json"}, dir.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "ERROR: Address already in use (addrinuse)\n");
  EXPECT_EQ(result.err, "");
}

// Both the map and the port are bad. Only the map's fault is reported, which shows that the map is
// read before the socket is bound.
TEST_F(StartupTest, BadMapIsReportedBeforeABusyPort) {
  PortHolder holder;
  ASSERT_TRUE(holder.bound());
  dir.writeFile("broken.json", "{\"size\": 100,");
  const ServerResult result = runServer({"-p", holder.port(), "broken.json"}, dir.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "uncaught exception: Fail\n");
}

TEST_F(StartupTest, PortOutsideTheRangeIsRefusedWithoutAWaitingLine) {
  // 65536 is the first value that does not fit in 16 bits. "~1" is accepted as a number, otherwise
  // the line would be the Option one, and -2147483648 still fits a 32-bit int, so it is refused as
  // a port and not as an overflow.
  for (const char* port : {"65536", "70000", "-1", "~1", "-2147483648"}) {
    const ServerResult result = runServer({"-p", port, "map.json"}, dir.path());
    EXPECT_EQ(result.status, 1) << port;
    EXPECT_EQ(result.out, "ERROR: Invalid argument (inval)\n") << port;
    EXPECT_EQ(result.err, "") << port;
  }
}

TEST_F(StartupTest, WaitsWithTheLineOutThenSummarisesOnlyAfterTheAccept) {
  const int port = freePort();
  const std::string waiting = waitingLine(port);
  ServerProcess server({"-p", std::to_string(port), "map.json"}, dir.path());
  ASSERT_TRUE(server.waitForStdout(waiting));
  // Standard output is a file here, so the line must have been flushed at once.
  EXPECT_EQ(server.stdoutSoFar(), waiting);
  // Nobody has connected yet, so the summary must not have been written.
  EXPECT_EQ(server.stderrSoFar(), "");
  EXPECT_TRUE(server.running());

  TestClient client(port);
  ASSERT_TRUE(client.connected());
  // Reading "I" before closing makes sure that the server has accepted this client.
  EXPECT_THAT(client.readUntil(";"), testing::StartsWith("I "));
  // A client that goes away ends the game at the first round start.
  client.close();
  const ServerResult result = server.wait();
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.out, testing::StartsWith(waiting));
  // The summary must come last; the optional group lets the lines of the failure stand before it.
  EXPECT_THAT(result.err, testing::MatchesRegex("(.*\n)?" + summaryLinePattern));
}

TEST(Summary, MaxResidentIsTheServersOwnPeak) {
  // Linux hands a process's peak resident size on across fork and exec: a launcher that
  // holds 256 MB must not show in the figure of a server that needs a few.
  std::vector<char> held(256 << 20, 'x');
  // Makes the compiler treat the buffer as used, so that it cannot drop the allocation or the fill
  // that makes its pages resident.
  asm volatile("" : : "r"(held.data()) : "memory");
  rusage launcher{};
  getrusage(RUSAGE_SELF, &launcher);
  // ru_maxrss is in KiB on Linux, so 256 << 10 is 256 MiB. Unless the launcher's own peak is that
  // high, the check at the end would prove nothing.
  ASSERT_GE(launcher.ru_maxrss, 256 << 10);

  // Started while the buffer is still held, so an inherited peak would show up in the server's
  // figure.
  Game game(validMap);
  ASSERT_TRUE(game.client.connected());
  game.client.close();
  const ServerResult result = game.server.wait();
  std::smatch figure;
  ASSERT_TRUE(std::regex_search(result.err, figure, std::regex("max resident ([0-9]+) KiB\n$")))
      << result.err;
  // 64 << 10 KiB is 64 MiB, a quarter of what the launcher holds: room for the server itself, but
  // far below an inherited peak.
  EXPECT_LT(std::stol(figure[1]), 64 << 10) << result.err;
}

}  // namespace
