// How a game's connection ends, and clients that read slowly, never close, or flood:
// every message arrives, the stream ends cleanly, and the process still ends.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "e2e_support.h"
#include "map_text.h"

namespace {

// A still rover at (-40, 25) heading 0 (front view 10, rear view 5) with `craters` ahead.
TestMap stillRover(std::int64_t timeLimit, std::vector<TestMap::Circle> craters = {}) {
  return {.timeLimit = timeLimit, .craters = std::move(craters), .runs = {{-40, 25, 0}}};
}

// 441 tiny craters in view: each telemetry message is about 10 KB.
std::vector<TestMap::Circle> manyCraters() {
  std::vector<TestMap::Circle> craters;
  for (int i = 0; i <= 20; ++i) {
    for (int j = 0; j <= 20; ++j) craters.push_back({-38 + 0.2 * i, 23 + 0.2 * j, 0.01});
  }
  return craters;
}

std::vector<std::string> messages(const std::string& stream) {
  std::vector<std::string> result;
  std::size_t start = 0;
  for (std::size_t end; (end = stream.find(';', start)) != std::string::npos; start = end + 1) {
    result.push_back(stream.substr(start, end + 1 - start));
  }
  if (start < stream.size()) result.push_back(stream.substr(start));
  return result;
}

// "T t" and "E ..." of the messages after "I", whatever the controls and objects.
std::vector<std::string> headings(const std::vector<std::string>& all) {
  std::vector<std::string> result;
  for (std::size_t i = 1; i < all.size(); ++i) {
    const std::string& m = all[i];
    result.push_back(m[0] == 'T' ? m.substr(0, m.find(' ', 2)) : m);
  }
  return result;
}

std::vector<std::string> telemetryTo(std::int64_t lastTime, const std::string& end) {
  std::vector<std::string> result;
  for (std::int64_t t = 0; t <= lastTime; t += 100) result.push_back("T " + std::to_string(t));
  result.push_back(end);
  return result;
}

// What a client read: every byte up to the server's end of stream (or a failed read).
struct ClientRead {
  std::string stream;
  int readError = 0;        // errno of the read that failed, 0 after a clean end of stream
  bool sendFailed = false;  // once a send fails, the client only reads
};

// Every `period`, reads at most `chunk` bytes without waiting and sends what `answer`
// makes of them; at the server's end of stream, ends its own side as a controller does.
// Gives up after two minutes so that a broken server cannot hang the test.
ClientRead readSlowly(TestClient& client, std::size_t chunk, std::chrono::milliseconds period,
                    const std::function<std::string(std::string_view)>& answer) {
  ClientRead read;
  std::vector<char> bytes(chunk);
  const auto giveUp = std::chrono::steady_clock::now() + 120s;
  while (std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(period);
    const ssize_t n = recv(client.fd(), bytes.data(), chunk, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      read.sendFailed = read.sendFailed || !client.send(answer({}));
      continue;
    }
    if (n <= 0) {
      read.readError = n < 0 ? errno : 0;
      break;
    }
    const std::string_view justRead(bytes.data(), static_cast<std::size_t>(n));
    read.stream += justRead;
    read.sendFailed = read.sendFailed || !client.send(answer(justRead));
  }
  shutdown(client.fd(), SHUT_WR);
  return read;
}

// Every telemetry message after the first lists the same objects after the rover's own
// fields, so none lost a byte.
void expectWholeTelemetry(const std::vector<std::string>& all) {
  const auto objects = [](const std::string& m) {
    const std::size_t first = m.find(" c ");
    return first == std::string::npos ? m : m.substr(first);
  };
  ASSERT_GE(all.size(), 3U);
  EXPECT_GT(all[1].size(), 10'000U);
  for (std::size_t i = 2; i + 1 < all.size(); ++i) EXPECT_EQ(objects(all[i]), objects(all[1]));
}

// A client's way through a game, with checks of its own, and the end it must see. Every
// game ends alike: all the telemetry of a still rover, the end message, a clean end of
// stream, the run's result line and status 0, with no wait on the server's end.
struct GameEndCase {
  const char* name;  // of the test, so no spaces
  TestMap map;
  int receiveBuffer;
  std::function<ClientRead(Game&)> play;
  std::string endMessage;
  std::string resultLine;
};

ClientRead slowReaderThatKeepsSending(Game& game) {
  // 2 KB every 20 ms, and a command for every message read, up to the end: the server
  // finishes long before this client has read its last messages.
  ClientRead read = readSlowly(game.client, 2048, 20ms, [](std::string_view justRead) {
    std::string commands;
    for (char byte : justRead) {
      if (byte == ';') commands += "b;";
    }
    return commands;
  });
  expectWholeTelemetry(messages(read.stream));
  return read;
}

ClientRead readerOnASlowLink(Game& game) {
  // 256 bytes every 50 ms against 20 messages of about 10 KB: the game is over within 3 s
  // of the connection, and the reading of what is left lasts about 38 s, longer than any
  // fixed bound of 30 s on the closing wait.
  ClientRead read =
      readSlowly(game.client, 256, 50ms, [](std::string_view) { return std::string("b;"); });
  expectWholeTelemetry(messages(read.stream));
  EXPECT_GT(read.stream.size(), 200'000U);
  return read;
}

ClientRead clientThatNeverCloses(Game& game) {
  game.client.keepOpenAfterEof();
  ClientRead read{game.client.readToEof(), game.client.readError()};
  // Read and dropped by the closing wait. Everything delivered and the client quiet: the
  // wait gives up after 2 s, well within the bound on the server's end.
  read.sendFailed = !game.client.send("a;l;");
  return read;
}

ClientRead commandFlood(Game& game) {
  std::string stream = game.client.readUntil(";");
  const std::string firstTelemetry = game.client.readUntil(";");
  EXPECT_EQ(firstTelemetry.substr(0, 4), "T 0 ");
  stream += firstTelemetry;
  const auto roundStart = std::chrono::steady_clock::now();
  std::atomic<bool> stop = false;
  std::thread flood([&] {
    const std::string commands = [] {
      std::string text;
      for (int i = 0; i < 1024; ++i) text += "l;r;";
      return text;
    }();
    while (!stop && game.client.send(commands)) {
    }
  });
  for (std::string m = game.client.readUntil(";"); !m.empty(); m = game.client.readUntil(";")) {
    stream += m;
    if (m[0] == 'E') break;
  }
  const auto runTime = std::chrono::steady_clock::now() - roundStart;
  stop = true;
  flood.join();
  // About the 1 s time limit; a poll that kept reading would not end before the flood.
  EXPECT_LT(runTime, 6s);
  EXPECT_EQ(game.client.readToEof(), "");
  return {stream, game.client.readError()};
}

const GameEndCase gameEndCases[] = {
    {"SlowReaderThatKeepsSendingGetsEverythingThenAnEndOfStream",
     stillRover(300, manyCraters()), 4096, slowReaderThatKeepsSending, "E 300 400 ;",
     "Round 1: time limit exceeded; score = 400\n"},
    {"ReaderOnASlowLinkGetsTheWholeGameHoweverLongItsReadingLasts",
     stillRover(1900, manyCraters()), 4096, readerOnASlowLink, "E 1900 2000 ;",
     "Round 1: time limit exceeded; score = 2000\n"},
    {"ClientThatNeverClosesDoesNotKeepTheProcess", stillRover(100), 0, clientThatNeverCloses,
     "E 100 200 ;", "Round 1: time limit exceeded; score = 200\n"},
    {"CommandFloodDoesNotHoldSimulatedTime", stillRover(1000), 0, commandFlood,
     "E 1000 1100 ;", "Round 1: time limit exceeded; score = 1100\n"},
};

// One test per row, so that each game runs, and fails, under its own name.
class ConnectionEnd : public testing::TestWithParam<GameEndCase> {};

TEST_P(ConnectionEnd, GameEndsWholeAndClean) {
  const GameEndCase& c = GetParam();
  Game game(mapText(c.map), c.receiveBuffer);
  ASSERT_TRUE(game.client.connected());
  const ClientRead read = c.play(game);
  EXPECT_EQ(read.readError, 0) << "a reset instead of the end of stream";
  EXPECT_FALSE(read.sendFailed);
  EXPECT_EQ(headings(messages(read.stream)), telemetryTo(c.map.timeLimit, c.endMessage));
  const ServerResult result = game.server.wait(15s);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, waitingLine(game.port) + "starting round\n" + c.resultLine);
}

INSTANTIATE_TEST_SUITE_P(Clients, ConnectionEnd, testing::ValuesIn(gameEndCases),
                         [](const testing::TestParamInfo<GameEndCase>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
