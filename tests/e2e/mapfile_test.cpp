// A faulty map ends the server before it listens, with one line that names only the
// kind of fault; a good map gets as far as the waiting line.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "e2e_support.h"

namespace {

// Built from the path of this source file, so the maps are found whatever directory the test is
// started in, provided the compiler was given a path that still resolves from there.
const std::string mapsDir = (std::filesystem::path(__FILE__).parent_path() / "../../maps").string();

// The faulty maps below are made by replacing pieces of this text, so a change to its spacing or
// numbers must be matched in those rows.
const std::string goodMap = R"({"size": 100, "timeLimit": 5000,
  "vehicleParams": {"maxSpeed": 10, "accel": 4, "brake": 8, "turn": 30, "hardTurn": 90,
                    "rotAccel": 360, "frontView": 50, "rearView": 10},
  "martianParams": {"maxSpeed": 8, "accel": 3, "brake": 6, "turn": 30, "hardTurn": 80,
                    "rotAccel": 240, "frontView": 20, "rearView": 5},
  "craters": [{"x": 20, "y": 20, "r": 4}],
  "boulders": [{"x": -20, "y": 20, "r": 3}],
  "runs": [{"vehicle": {"x": 40, "y": 40, "dir": -135},
            "enemies": [{"x": -30, "y": -30, "dir": 45, "speed": 2, "view": 30}]}]})";

// Changes the first occurrence only, in a copy. Throwing when the piece is absent keeps a row from
// quietly running the good map unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("no " + from);
  return text.replace(at, from.size(), to);
}

TEST(MapFile, FaultyMapsEndStartUpWithTheirLine) {
  struct Case {
    const char* what;
    std::optional<std::string> text;  // none: no such file
    std::string expectedErr;
  };
  const std::string fail = "uncaught exception: Fail\n";
  // Most rows hold one fault. The "runs" rows put an empty list under that key and move the real
  // one to "r", which keeps the JSON well formed. The last row has two faults, a size given as a
  // string and empty runs, and expects Fail, so the size must be judged first.
  const Case cases[] = {
      {"missing file", std::nullopt, "uncaught exception: Io\n"},
      {"empty file", "", fail},
      {"only a comment", "/* no map here */\n", fail},
      {"not an object", "[1, 2]", fail},
      {"missing key", "{}", fail},
      {"wrong kind", replaced(goodMap, "\"size\": 100", "\"size\": null"), fail},
      {"timeLimit as a real", replaced(goodMap, "5000", "5000.0"), fail},
      {"timeLimit too long", replaced(goodMap, "5000", "9223372036855"), "uncaught exception: Overflow\n"},
      {"timeLimit without room for its scores", replaced(goodMap, "5000", "-4611686017928"),
       "uncaught exception: Overflow\n"},
      {"dir too large to turn into radians", replaced(goodMap, "-135", "1e308"), fail},
      {"not UTF-8", "\xc3(", "uncaught exception: Incomplete\n"},
      {"empty runs", replaced(goodMap, "\"runs\": [", "\"runs\": [], \"r\": ["), "uncaught exception: Empty\n"},
      {"a bad size decides before the empty runs",
       replaced(replaced(goodMap, "\"runs\": [", "\"runs\": [], \"r\": ["), "\"size\": 100", "\"size\": \"100\""),
       fail},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // Without a text nothing is written, and the server is then given the name of a file that does
    // not exist.
    if (c.text) dir.writeFile("map.json", *c.text);
    const ServerResult result = runServer({"-p", std::to_string(freePort()), "map.json"}, dir.path());
    EXPECT_EQ(1, result.status) << c.what;
    EXPECT_EQ("", result.out) << c.what;
    EXPECT_EQ(c.expectedErr, result.err) << c.what;
  }
}

// The path exists here, unlike in the missing file row, yet the outcome is the same line and
// status.
TEST(MapFile, ADirectoryIsAnIoFault) {
  TempDir dir;
  const ServerResult result = runServer({"-p", std::to_string(freePort()), dir.path()});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("", result.out);
  EXPECT_EQ("uncaught exception: Io\n", result.err);
}

TEST(MapFile, GoodMapsReachTheWaitingLine) {
  TempDir dir;
  // Text after the closing brace of the map is ignored, even when it holds another brace.
  for (const std::string& map : {dir.writeFile("good.json", goodMap + " trailing } junk"),
                                 mapsDir + "/example.json", mapsDir + "/one_run.json"}) {
    const int port = freePort();
    ServerProcess server({"-p", std::to_string(port), map});
    // Waits for the line and not for an exit, because a server with a good map goes on waiting for
    // its client.
    EXPECT_TRUE(server.waitForStdout(waitingLine(port)))
        << map << ": " << server.stderrSoFar();
  }
}

}  // namespace
