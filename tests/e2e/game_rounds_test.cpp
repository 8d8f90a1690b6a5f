// Whole games against the real server: a scripted client and the exact bytes it
// receives, the result lines on stdout and the exit status.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "map_text.h"

namespace {

// The map builder's rover: rear view 5, front view 10, top speed 10, turns 30 and 90.
const std::string initPrefix = "I 100.000 100.000 ";
// The time limit stands between prefix and suffix, so each test puts its own there.
const std::string initSuffix = " 5.000 10.000 10.000 30.0 90.0 ;";

// Telemetry comes every 100 from 0 up to and including the limit, then the end message. A run
// stopped by its limit scores that time plus 100, here 300 + 100 = 400.
TEST(GameRounds, StillRoverRunsOutOfTime) {
  Game game(mapText({.timeLimit = 300, .runs = {{-40, 25, 0}}}));
  ASSERT_TRUE(game.client.connected());
  EXPECT_EQ(game.next(), initPrefix + "300" + initSuffix);
  std::string expected;
  for (const char* t : {"0", "100", "200", "300"}) {
    expected += std::string("T ") + t + " -- -40.000 25.000 0.0 0.000 ;";
  }
  expected += "E 300 400 ;";
  EXPECT_EQ(game.client.readToEof(), expected);
  EXPECT_TRUE(game.client.sawEof());
  ServerResult result = game.server.wait();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            waitingLine(game.port) + "starting round\nRound 1: time limit exceeded; score = 400\n");
}

// A map of one run: what the client receives after "I", and the run's result line.
struct OneRunCase {
  // Streamed into every check, because all rows of a table run inside one test and a failure must
  // say which row it belongs to.
  const char* what;
  TestMap map;
  std::string messages;
  std::string result;
};

// Plays one game and compares everything after "I" as a single string, so a missing, extra or
// reordered message fails. A failed ASSERT_TRUE leaves only this function, so the rows after it
// still run.
void expectOneRunGame(const OneRunCase& c) {
  Game game(mapText(c.map));
  ASSERT_TRUE(game.client.connected()) << c.what;
  std::string limitText = std::to_string(c.map.timeLimit);
  // The server writes a minus sign as '~', on the wire and in its result lines, whereas
  // std::to_string gives '-'.
  if (limitText[0] == '-') limitText[0] = '~';
  EXPECT_EQ(game.next(), initPrefix + limitText + initSuffix) << c.what;
  EXPECT_EQ(game.client.readToEof(), c.messages) << c.what;
  ServerResult result = game.server.wait();
  EXPECT_EQ(result.status, 0) << c.what;
  EXPECT_EQ(result.out, waitingLine(game.port) + "starting round\n" + c.result) << c.what;
  EXPECT_EQ(withoutSummary(result.err), "") << c.what;
}

// Each rover starts already touching its target, so the hit falls on the first step, at time 10.
// Reaching home scores the time itself, 10. The other two scores fit twice the limit plus a
// penalty minus the time: 2 x 5000 + 1000 - 10 = 10990 for the crater and 2 x 5000 + 600 - 10 =
// 10590 for the Martian.
TEST(GameRounds, HitsEndTheRunWithTheirLetterAndScore) {
  const std::string home = "h 0.000 0.000 5.000 ";
  const OneRunCase cases[] = {
      {"home", {.timeLimit = 5000, .runs = {{2, 0, 180}}},
       "T 0 -- 2.000 0.000 180.0 0.000 " + home + ";S 10 ;E 10 10 ;",
       "Round 1: reached home; score = 10\n"},
      {"crater", {.timeLimit = 5000, .craters = {{30, 30, 4}}, .runs = {{30, 31, 0}}},
       "T 0 -- 30.000 31.000 0.0 0.000 c 30.000 30.000 4.000 ;C 10 ;E 10 10990 ;",
       "Round 1: crashed into crater; score = 10990\n"},
      {"Martian", {.timeLimit = 5000, .runs = {{-30, -30, 0, {{-29.5, -30, 180, 0, 30}}}}},
       "T 0 -- -30.000 -30.000 0.0 0.000 m -29.500 -30.000 180.0 0.000 ;K 10 ;E 10 10590 ;",
       "Round 1: killed by Martian; score = 10590\n"},
  };
  for (const OneRunCase& c : cases) expectOneRunGame(c);
}

// The time limits farthest from zero that the map may give: every score still fits.
TEST(GameRounds, ExtremeTimeLimitsPlayToTheEnd) {
  // The negative limit has passed before the run begins, so no telemetry is sent and the score is
  // -4611686017927 + 100 = -4611686017827. The crater row follows the same sum as with ordinary
  // limits: 2 x 4611686017927 + 1000 - 10 = 9223372036844. One step beyond the negative limit is
  // refused when the map is read, which mapfile_test.cpp checks.
  const OneRunCase cases[] = {
      {"smallest: the limit ends the run at once",
       {.timeLimit = -4611686017927, .runs = {{-40, 25, 0}}},
       "E ~4611686017927 ~4611686017827 ;",
       "Round 1: time limit exceeded; score = ~4611686017827\n"},
      {"largest: a crater at the first step, the highest score",
       {.timeLimit = 4611686017927, .craters = {{30, 30, 4}}, .runs = {{30, 31, 0}}},
       "T 0 -- 30.000 31.000 0.0 0.000 c 30.000 30.000 4.000 ;C 10 ;E 10 9223372036844 ;",
       "Round 1: crashed into crater; score = 9223372036844\n"},
  };
  for (const OneRunCase& c : cases) expectOneRunGame(c);
}

// The rover starts 0.6 from the centre of a boulder of radius 1, so it bounces on the first step.
TEST(GameRounds, BoulderBounceIsFollowedByTelemetryOfTheSameTime) {
  Game game(mapText({.timeLimit = 100, .boulders = {{-30, 30.6, 1}}, .runs = {{-30, 30, 90}}}));
  ASSERT_TRUE(game.client.connected());
  game.next();
  EXPECT_EQ(game.next(), "T 0 -- -30.000 30.000 90.0 0.000 b -30.000 30.600 1.000 ;");
  EXPECT_EQ(game.next(), "B 10 ;");
  // This message carries the time of the bounce, 10, instead of waiting for the regular telemetry
  // at 100.
  std::string extra = game.next();
  EXPECT_EQ(extra.substr(0, 5), "T 10 ") << extra;
  std::string rest = game.client.readToEof();
  // Only the last 11 characters, the length of the end message, are compared: the telemetry before
  // them depends on where the bounce left the rover.
  EXPECT_EQ(rest.substr(rest.size() - 11), "E 100 200 ;");
  EXPECT_EQ(game.server.wait().status, 0);
}

// All three starts lie within 5 of the origin, inside home, so each round ends at time 10. The
// client gets "I" once for the whole game, and the time starts again from 0 in every round.
TEST(GameRounds, EveryRunOfTheMapIsARound) {
  Game game(mapText({.timeLimit = 5000, .runs = {{2, 0, 0}, {0, 3, 90}, {-1, -1, 45}}}));
  ASSERT_TRUE(game.client.connected());
  const std::string home = "h 0.000 0.000 5.000 ;";
  std::string expected = initPrefix + "5000" + initSuffix;
  expected += "T 0 -- 2.000 0.000 0.0 0.000 " + home + "S 10 ;E 10 10 ;";
  expected += "T 0 -- 0.000 3.000 90.0 0.000 " + home + "S 10 ;E 10 10 ;";
  expected += "T 0 -- -1.000 -1.000 45.0 0.000 " + home + "S 10 ;E 10 10 ;";
  EXPECT_EQ(game.client.readToEof(), expected);
  ServerResult result = game.server.wait();
  EXPECT_EQ(result.status, 0);
  std::string out = waitingLine(game.port);
  // Rounds are numbered from 1 in the result lines, and each one is announced by its own "starting
  // round".
  for (int round = 1; round <= 3; ++round) {
    out += "starting round\nRound " + std::to_string(round) + ": reached home; score = 10\n";
  }
  EXPECT_EQ(result.out, out);
}

TEST(GameRounds, LongTelemetryArrivesWhole) {
  // Sixty craters in view ahead of a rover that stands in home: a "T" of over 1200 bytes.
  TestMap map{.timeLimit = 5000, .runs = {{2, 0, 0}}};
  std::string entries;
  // The craters stand 5 ahead of the rover, within its front view of 10, with y running from -2.95
  // to 2.95. The 30 entries with a minus sign take 21 characters and the other 30 take 20, so the
  // entries alone make 1230. They are expected in map order.
  for (int i = 0; i < 60; ++i) {
    const double y = -2.95 + 0.1 * i;
    map.craters.push_back({7, y, 0.01});
    char text[64];
    std::snprintf(text, sizeof text, "c 7.000 %s%.3f 0.010 ", y < 0 ? "-" : "", y < 0 ? -y : y);
    entries += text;
  }
  Game game(mapText(map));
  ASSERT_TRUE(game.client.connected());
  game.next();
  std::string telemetry = game.next();
  EXPECT_GT(telemetry.size(), 1200u);
  EXPECT_EQ(telemetry, "T 0 -- 2.000 0.000 0.0 0.000 h 0.000 0.000 5.000 " + entries + ";");
  EXPECT_EQ(game.client.readToEof(), "S 10 ;E 10 10 ;");
  EXPECT_EQ(game.server.wait().status, 0);
}

// The limit of 60000 is far off, so only the client's leaving can end these games.
TEST(GameRounds, ClientLeavingMidRoundIsAFailureAtTheNextPoll) {
  const struct {
    const char* what;
    std::string lastBytes;
    // True shuts down the sending side alone, which leaves the client able to read how the server
    // ends the stream; false closes the whole socket.
    bool halfClose;
  } rows[] = {
      {"close", "", false},
      {"half close", "", true},
      {"a cut command, then a half close", "ab", true},
      {"a command, then a half close", "al;", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Game game(mapText({.timeLimit = 60000, .runs = {{-40, 25, 0}}}));
    ASSERT_TRUE(game.client.connected());
    game.next();
    EXPECT_EQ(game.next(), "T 0 -- -40.000 25.000 0.0 0.000 ;");
    // The bytes go out before the end of stream, so the server meets them first. Neither a cut
    // command nor a whole one changes the outcome.
    ASSERT_TRUE(game.client.send(row.lastBytes));
    if (row.halfClose) {
      shutdown(game.client.fd(), SHUT_WR);
      EXPECT_EQ(game.client.readToEof(), "") << "no message after T 0";
      EXPECT_EQ(game.client.readError(), 0);
    } else {
      game.client.close();
    }
    ServerResult result = game.server.wait();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(withoutSummary(result.err), "** FAILURE: EOF on socket\nuncaught exception: Fail\n");
    // The round was started but has no result line, since the failure ends the process instead of
    // the run.
    EXPECT_EQ(result.out, waitingLine(game.port) + "starting round\n");
  }
}

TEST(GameRounds, CommandsSentBeforeARoundAreDroppedUpToTheBudget) {
  {
    // 999 commands stay within the budget. They are sent right after "I", before the round, and
    // leave no trace: the telemetry still shows "--" for the controls and the rover has not moved.
    Game game(mapText({.timeLimit = 100, .runs = {{-40, 25, 0}}}));
    ASSERT_TRUE(game.client.connected());
    game.next();
    std::string commands;
    for (int i = 0; i < 999; ++i) commands += "a;";
    ASSERT_TRUE(game.client.send(commands));
    EXPECT_EQ(game.client.readToEof(),
              "T 0 -- -40.000 25.000 0.0 0.000 ;T 100 -- -40.000 25.000 0.0 0.000 ;E 100 200 ;");
    EXPECT_EQ(game.server.wait().status, 0);
  }
  {
    // One command more is too many. The server fails before it prints "starting round" or sends
    // any telemetry, so the client reads nothing after "I" and stdout holds only the waiting line.
    Game game(mapText({.timeLimit = 100, .runs = {{-40, 25, 0}}}));
    ASSERT_TRUE(game.client.connected());
    game.next();
    std::string commands;
    for (int i = 0; i < 1000; ++i) commands += "a;";
    ASSERT_TRUE(game.client.send(commands));
    EXPECT_EQ(game.client.readToEof(), "");
    ServerResult result = game.server.wait();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(withoutSummary(result.err),
              "** FAILURE: excessive input\nuncaught exception: Fail\n");
    EXPECT_EQ(result.out, waitingLine(game.port));
  }
}

// The same still rover as in the first test, but "a;l;" is sent once the round is under way, so
// the commands count.
TEST(GameRounds, CommandsSteerTheRover) {
  Game game(mapText({.timeLimit = 300, .runs = {{-40, 25, 0}}}));
  ASSERT_TRUE(game.client.connected());
  game.next();
  EXPECT_EQ(game.next(), "T 0 -- -40.000 25.000 0.0 0.000 ;");
  ASSERT_TRUE(game.client.send("a;l;"));
  std::vector<std::string> later;
  // Collects telemetry until another kind of message or the end of the stream. The empty check
  // must come first, because m[0] is examined next.
  for (std::string m = game.next(); !m.empty() && m[0] == 'T'; m = game.next()) later.push_back(m);
  ASSERT_FALSE(later.empty());
  // Only the last telemetry is checked, as the commands may take effect at any point before it.
  // The controls have gone from "--" to "al", and the final '-' is the sign of x, which began at
  // -40.
  EXPECT_EQ(later.back().substr(0, 10), "T 300 al -");
  game.client.readToEof();
  EXPECT_EQ(game.server.wait().status, 0);
}

}  // namespace
