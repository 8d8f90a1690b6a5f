// How a game's connection ends, and clients that read slowly, never close, or flood:
// every message arrives, the stream ends cleanly, and the process still ends.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string_view>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"

namespace {

// A still rover at (-40, 25) heading 0 (front view 10, rear view 5) with `craters` ahead.
std::string mapText(int timeLimit, const std::string& craters = "") {
  return R"({"size": 100, "timeLimit": )" + std::to_string(timeLimit) + R"(,
  "vehicleParams": {"maxSpeed": 10, "accel": 4, "brake": 8, "turn": 30, "hardTurn": 90,
                    "rotAccel": 360, "frontView": 10, "rearView": 5},
  "martianParams": {"maxSpeed": 8, "accel": 3, "brake": 6, "turn": 30, "hardTurn": 80,
                    "rotAccel": 240, "frontView": 20, "rearView": 5},
  "craters": [)" + craters + R"(], "boulders": [],
  "runs": [{"vehicle": {"x": -40, "y": 25, "dir": 0}, "enemies": []}]})";
}

// 441 tiny craters in view: each telemetry message is about 10 KB.
std::string manyCraters() {
  std::string craters;
  for (int i = 0; i <= 20; ++i) {
    for (int j = 0; j <= 20; ++j) {
      char text[64];
      std::snprintf(text, sizeof text, R"({"x": %.1f, "y": %.1f, "r": 0.01})", -38 + 0.2 * i,
                    23 + 0.2 * j);
      craters += (craters.empty() ? "" : ",") + std::string(text);
    }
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

std::vector<std::string> telemetryTo(int lastTime, const std::string& end) {
  std::vector<std::string> result;
  for (int t = 0; t <= lastTime; t += 100) result.push_back("T " + std::to_string(t));
  result.push_back(end);
  return result;
}

// What a slow client read: every byte up to the server's end of stream (or a failed read).
struct SlowRead {
  std::string stream;
  int readError = 0;        // errno of the read that failed, 0 after a clean end of stream
  bool sendFailed = false;  // once a send fails, the client only reads
};

// Every `period`, reads at most `chunk` bytes without waiting and sends what `answer`
// makes of them; at the server's end of stream, ends its own side as a controller does.
// Gives up after two minutes so that a broken server cannot hang the test.
SlowRead readSlowly(TestClient& client, std::size_t chunk, std::chrono::milliseconds period,
                    const std::function<std::string(std::string_view)>& answer) {
  SlowRead read;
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

TEST(ConnectionEnd, SlowReaderThatKeepsSendingGetsEverythingThenAnEndOfStream) {
  Game game(mapText(300, manyCraters()), 4096);
  ASSERT_TRUE(game.client.connected());
  // 2 KB every 20 ms, and a command for every message read, up to the end: the server
  // finishes long before this client has read its last messages.
  const SlowRead read = readSlowly(game.client, 2048, 20ms, [](std::string_view justRead) {
    std::string commands;
    for (char byte : justRead) {
      if (byte == ';') commands += "b;";
    }
    return commands;
  });
  EXPECT_EQ(read.readError, 0) << "a reset instead of the end of stream";
  EXPECT_FALSE(read.sendFailed);
  const std::vector<std::string> all = messages(read.stream);
  EXPECT_EQ(headings(all), telemetryTo(300, "E 300 400 ;"));
  expectWholeTelemetry(all);
  const ServerResult result = game.server.wait();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            waitingLine(game.port) + "starting round\nRound 1: time limit exceeded; score = 400\n");
}

TEST(ConnectionEnd, ReaderOnASlowLinkGetsTheWholeGameHoweverLongItsReadingLasts) {
  // 256 bytes every 50 ms against 20 messages of about 10 KB: the game is over within 3 s
  // of the connection, and the reading of what is left lasts about 38 s, longer than any
  // fixed bound of 30 s on the closing wait.
  Game game(mapText(1900, manyCraters()), 4096);
  ASSERT_TRUE(game.client.connected());
  const SlowRead read =
      readSlowly(game.client, 256, 50ms, [](std::string_view) { return std::string("b;"); });
  EXPECT_EQ(read.readError, 0) << "a reset instead of the end of stream";
  EXPECT_FALSE(read.sendFailed);
  const std::vector<std::string> all = messages(read.stream);
  EXPECT_EQ(headings(all), telemetryTo(1900, "E 1900 2000 ;"));
  expectWholeTelemetry(all);
  EXPECT_GT(read.stream.size(), 200'000U);
  const ServerResult result = game.server.wait();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            waitingLine(game.port) + "starting round\nRound 1: time limit exceeded; score = 2000\n");
}

TEST(ConnectionEnd, ClientThatNeverClosesDoesNotKeepTheProcess) {
  Game game(mapText(100));
  ASSERT_TRUE(game.client.connected());
  game.client.keepOpenAfterEof();
  EXPECT_EQ(headings(messages(game.client.readToEof())), telemetryTo(100, "E 100 200 ;"));
  EXPECT_EQ(game.client.readError(), 0);
  ASSERT_TRUE(game.client.send("a;l;"));  // read and dropped by the closing wait
  // Everything delivered and the client quiet: the wait gives up after 2 s; the bound
  // here is generous.
  const ServerResult result = game.server.wait(15s);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            waitingLine(game.port) + "starting round\nRound 1: time limit exceeded; score = 200\n");
}

TEST(ConnectionEnd, CommandFloodDoesNotHoldSimulatedTime) {
  Game game(mapText(1000));
  ASSERT_TRUE(game.client.connected());
  std::vector<std::string> all{game.client.readUntil(";")};
  all.push_back(game.client.readUntil(";"));
  ASSERT_EQ(all.back().substr(0, 4), "T 0 ");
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
    all.push_back(m);
    if (m[0] == 'E') break;
  }
  const auto runTime = std::chrono::steady_clock::now() - roundStart;
  stop = true;
  flood.join();
  EXPECT_EQ(headings(all), telemetryTo(1000, "E 1000 1100 ;"));
  // About the 1 s time limit; a poll that kept reading would not end before the flood.
  EXPECT_LT(runTime, 6s);
  EXPECT_EQ(game.client.readToEof(), "");
  EXPECT_EQ(game.client.readError(), 0);
  const ServerResult result = game.server.wait();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            waitingLine(game.port) + "starting round\nRound 1: time limit exceeded; score = 1100\n");
}

}  // namespace
