// A busy generated map played on the fake clock with commands at fixed simulated times:
// the client's whole byte stream and the results are the same with the obstacle grid
// and with every query testing every obstacle in list order. Each game runs in a child
// process, with its own freshly seeded random source, so neither sees what the other left
// behind.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "mapfile/map_loader.h"
#include "martians/behaviours.h"
#include "platform/constants.h"
#include "sched/game.h"
#include "fake_clock.h"

namespace {

std::string number(double v) { return std::to_string(v); }

std::string circles(std::mt19937& random, int count, double minRadius, double maxRadius) {
  std::uniform_real_distribution<double> coordinate(-95.0, 95.0);
  std::uniform_real_distribution<double> radius(minRadius, maxRadius);
  std::string list;
  for (int i = 0; i < count; ++i) {
    double x = coordinate(random);
    const double y = coordinate(random);
    if (x > -10.0 && x < 10.0 && y > 60.0) x += 25.0;  // a clear start for the rover
    if (i > 0) list += ",";
    list += "{\"x\": " + number(x) + ", \"y\": " + number(y) + ", \"r\": " + number(radius(random)) + "}";
  }
  return list;
}

std::string busyMap() {
  std::mt19937 random(2024);
  std::uniform_real_distribution<double> coordinate(-90.0, 90.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::string map = "{\"size\": 200, \"timeLimit\": 12000,";
  map += "\"vehicleParams\": {\"maxSpeed\": 12, \"accel\": 4, \"brake\": 9, \"turn\": 30,"
         " \"hardTurn\": 90, \"rotAccel\": 360, \"frontView\": 70, \"rearView\": 20},";
  map += "\"martianParams\": {\"maxSpeed\": 6, \"accel\": 3, \"brake\": 6, \"turn\": 35,"
         " \"hardTurn\": 80, \"rotAccel\": 240, \"frontView\": 30, \"rearView\": 10},";
  map += "\"craters\": [" + circles(random, 60, 1.0, 4.0) + "],";
  map += "\"boulders\": [" + circles(random, 400, 0.3, 2.5) + "],";
  map += "\"runs\": [";
  const char* starts[] = {"{\"x\": 0, \"y\": 80, \"dir\": -90}", "{\"x\": -5, \"y\": 70, \"dir\": -60}",
                          "{\"x\": 5, \"y\": 85, \"dir\": -120}"};
  for (int run = 0; run < 3; ++run) {
    if (run > 0) map += ",";
    map += "{\"vehicle\": " + std::string(starts[run]) + ", \"enemies\": [";
    for (int i = 0; i < 80; ++i) {
      if (i > 0) map += ",";
      map += "{\"x\": " + number(coordinate(random)) + ", \"y\": " + number(coordinate(random)) +
             ", \"dir\": " + number(unit(random) * 360.0 - 180.0) +
             ", \"speed\": " + number(1.0 + 3.0 * unit(random)) +
             ", \"view\": " + number(10.0 + 30.0 * unit(random)) + "}";
    }
    map += "]}";
  }
  return map + "]}";
}

World loadBusyMap() {
  char path[] = "/tmp/busy_game_XXXXXX";
  const int fd = mkstemp(path);
  const std::string text = busyMap();
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  World world = loadMap(path);
  unlink(path);
  return world;
}

// Steering at fixed step numbers counted from the game start.
const std::map<int, std::string> commands = {
    {120, "a;a;"}, {150, "l;"},  {200, "r;r;"}, {260, "a;"},   {330, "al;"},  {380, "r;"},
    {450, "b;"},   {520, "a;a;"}, {600, "ar;"},  {700, "l;l;"}, {820, "a;"},  {900, "r;"},
    {1100, "a;a;"}, {1250, "l;"}, {1400, "a;"}, {1600, "r;r;"}, {1800, "br;"}, {2000, "a;a;"},
    {2300, "bl;"},  {2600, "a;"},  {2900, "r;"}, {3200, "a;a;"}, {3500, "l;"}, {3800, "a;"},
};
constexpr int gameSteps = 4200;  // three runs of at most 12 s, with a second between them

std::string drain(int fd) {
  std::string bytes;
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n <= 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
}

// The child's side: plays the game and writes the client's stream and the results to `out`.
[[noreturn]] void playGame(bool withIndex, int out) {
  const int devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, STDOUT_FILENO);
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) _exit(2);
  SeededRandomSource randomSource;
  ServerState state{.world = loadBusyMap(),
                    .connection = Connection{-1, fds[0]},
                    .sendBuffer = SendBuffer(fds[0]),
                    .commandReader = CommandReader(fds[0]),
                    .randomSource = &randomSource};
  if (!withIndex) {
    state.world.obstacles =
        StaticObstacles(state.world.obstacles.list(), StaticObstacles::Lookup::everyObstacle);
  }
  EventQueue queue;
  FakeClock clock;
  std::string stream;
  startGame(state, false, queue, clock);
  for (int step = 0; step < gameSteps; ++step) {
    if (auto command = commands.find(step); command != commands.end()) {
      if (send(fds[1], command->second.data(), command->second.size(), 0) < 0) _exit(3);
    }
    clock.now += stepPeriod;
    runDueEvents(state, queue, clock);
    stream += drain(fds[1]);
  }
  // The grid took part: it holds every obstacle of this map.
  if (withIndex && state.world.obstacles.index().alwaysTestedCount() != 0) _exit(5);
  for (const RunResult& result : state.results) {
    stream += "\nresult " + std::to_string(static_cast<int>(result.outcome)) + " " +
              std::to_string(result.score);
  }
  for (std::size_t done = 0; done < stream.size();) {
    const ssize_t n = write(out, stream.data() + done, stream.size() - done);
    if (n <= 0) _exit(4);
    done += static_cast<std::size_t>(n);
  }
  _exit(0);
}

std::string gameStream(bool withIndex) {
  int pipeFds[2];
  EXPECT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    playGame(withIndex, pipeFds[1]);
  }
  close(pipeFds[1]);
  std::string stream;
  char chunk[1 << 16];
  for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) {
    stream.append(chunk, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return stream;
}

std::size_t countOf(const std::string& stream, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = stream.find(what); at != std::string::npos; at = stream.find(what, at + 1)) {
    ++count;
  }
  return count;
}

TEST(BusyGame, StreamWithTheObstacleIndexEqualsThePlainOne) {
  const std::string indexed = gameStream(true);
  const std::string plain = gameStream(false);
  ASSERT_EQ(indexed.size(), plain.size());
  EXPECT_TRUE(indexed == plain) << "first difference at byte "
                                << std::mismatch(indexed.begin(), indexed.end(), plain.begin()).first -
                                       indexed.begin();
  // The game is busy enough to mean something: bounces, run ends and many messages.
  EXPECT_GT(countOf(plain, ";B "), 0u);
  EXPECT_EQ(countOf(plain, "\nresult "), 3u);
  EXPECT_GT(countOf(plain, ";T "), 250u);
}

}  // namespace
