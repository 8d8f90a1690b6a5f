/*
 * Runs loadMap on map texts and checks either the World it returns or the kind of Error it throws.
 * The fixture writes each text to one file in a temporary directory, and many of the faulty texts
 * come from a single good map in which a key or value is replaced, so that the cause of the
 * failure is known. The lowest free file descriptor is compared around each faulty load to show
 * that the file was closed. The last tests load the example map under MAPS_DIR and check where its
 * bodies start.
 */
#include "mapfile/map_loader.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <variant>

#include "mapfile/heading.h"
#include "platform/errors.h"

namespace {

// Keys out of the decoding order, "boulders" before "craters", extra and duplicate keys.
const std::string goodMap = R"({
  "runs": [
    {"enemies": [{"view": 25, "speed": 4.5, "dir": 540, "y": -60, "x": 70, "colour": "red"},
                 {"x": -70, "y": 60, "dir": -190, "speed": 0, "view": 30, "view": 99}],
     "vehicle": {"x": 80, "y": 80, "dir": 180, "speed": 12}},
    {"vehicle": {"x": -80, "y": 10.5, "dir": -180}, "enemies": []},
    {"vehicle": {"x": 0, "y": -90, "dir": 90.0},
     "enemies": [{"x": 1, "y": 2, "dir": 0, "speed": 1, "view": 2.5}]}
  ],
  "boulders": [{"r": 2, "y": 20, "x": -20}, {"x": 40, "y": -5.5, "r": 3.25}],
  "craters": [{"x": 0, "y": 0, "r": 5}, {"x": 30, "y": 30, "r": 6}],
  "martianParams": {"maxSpeed": 8, "accel": 4, "brake": 6, "turn": 40, "hardTurn": 90,
                    "rotAccel": 300, "frontView": 0, "rearView": 0},
  "vehicleParams": {"rearView": 10, "frontView": 50, "rotAccel": 360, "hardTurn": 120,
                    "turn": 45, "brake": 8, "accel": 5, "maxSpeed": 15, "maxspeed": 1},
  "timeLimit": 90000,
  "size": 200,
  "size": "ignored"
})";

class MapLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the pattern must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/mapfile_test.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& text) {
    const std::string name = dir_ + "/map.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its name is returned. Each call truncates the same file, so a test must load one
    // text before it writes the next.
    std::ofstream(name, std::ios::binary | std::ios::trunc) << text;
    return name;
  }

  std::string dir_;
};

// Turns the outcome of a load into a value: the kind of the Error, or nullopt after a successful
// load, which equals no ErrorKind. Other exception types pass through and fail the test.
std::optional<ErrorKind> loadError(const std::string& fileName) {
  try {
    loadMap(fileName);
  } catch (const Error& error) {
    return error.kind();
  }
  return std::nullopt;
}

// The lowest free descriptor; unchanged across a load when the map file was closed.
int nextDescriptor() {
  const int fd = ::open("/dev/null", O_RDONLY);
  ::close(fd);
  return fd;
}

// Changes the first occurrence only. It throws when the sought text is absent, so an edit to
// goodMap cannot silently turn a fault case into a load of the unchanged map.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("no " + from);
  return text.replace(at, from.size(), to);
}

TEST_F(MapLoader, DecodesAFullMap) {
  const World world = loadMap(write(goodMap));
  // The first of two equal keys wins: "size" is 200, half of which is 100, and the later string is
  // skipped. The time limit goes from milliseconds to nanoseconds, 90000 · 1,000,000.
  EXPECT_EQ(100.0, world.halfSize);
  EXPECT_EQ(90'000'000'000, world.timeLimit);
  EXPECT_EQ((MotionParams{15, 5, 8, 45, 120, 360, 50, 10}), world.vehicleParams);
  EXPECT_EQ((MotionParams{8, 4, 6, 40, 90, 300, 0, 0}), world.martianParams);
  // The expected order is home base, craters, boulders, each group in file order, although goodMap
  // names the boulders first.
  const std::vector<Obstacle> obstacles{homeBase, Crater{{5, {0, 0}}}, Crater{{6, {30, 30}}},
                                        Boulder{{2, {-20, 20}}}, Boulder{{3.25, {40, -5.5}}}};
  EXPECT_EQ(obstacles, world.obstacles.list());

  ASSERT_EQ(3u, world.runs.size());
  const Pose firstRover{0.0, 0.0, 180.0, {80, 80}, headingVector(180.0)};
  EXPECT_EQ(firstRover, world.runs[0].vehicle) << "the rover's speed key is ignored";
  EXPECT_EQ(firstRover, world.vehiclePose);
  // Headings are brought into range by whole turns, 540 - 360 = 180 and -190 + 360 = 170, while
  // 180 and -180 both stay as they are. The direction vector is expected from the angle as
  // written, since the comparison is exact. The second Martian's repeated "view" again keeps its
  // first value, 30.
  const std::vector<MartianSpec> firstMartians{
      {25.0, 0, "wander", {4.5, 0.0, 180.0, {70, -60}, headingVector(540.0)}},
      {30.0, 1, "wander", {0.0, 0.0, 170.0, {-70, 60}, headingVector(-190.0)}},
  };
  EXPECT_EQ(firstMartians, world.runs[0].martians);
  EXPECT_EQ((Pose{0.0, 0.0, -180.0, {-80, 10.5}, headingVector(-180.0)}), world.runs[1].vehicle);
  EXPECT_TRUE(world.runs[1].martians.empty());
  ASSERT_EQ(1u, world.runs[2].martians.size());
  EXPECT_EQ(0, world.runs[2].martians[0].index) << "indices start again in every run";
  EXPECT_EQ(headingVector(90.0), world.runs[2].vehicle.dirVec);
}

TEST_F(MapLoader, IgnoresWhatFollowsTheTopLevelObject) {
  const World plain = loadMap(write(goodMap));
  // Decoding ends at the closing brace, so even an unfinished string or bytes that are not UTF-8
  // do no harm after it.
  for (const std::string tail : {"{\"size\": 1}", "]]] /* unterminated", "\xff\xfe", "\"open"}) {
    const World world = loadMap(write(goodMap + tail));
    EXPECT_EQ(plain.runs, world.runs) << tail;
    EXPECT_EQ(plain.obstacles.list(), world.obstacles.list()) << tail;
  }
}

TEST_F(MapLoader, FaultsAndTheirKinds) {
  struct Case {
    const char* what;
    std::string text;
    ErrorKind expected;
  };
  // Replacements that put in a new value give the old one a throwaway key, such as "r" for the
  // former runs, so the text stays well formed and only the intended fault remains. The overflow
  // case is the first whole millisecond count too large: 9223372036855 · 1,000,000 exceeds 2^63 -
  // 1 = 9223372036854775807, while a count ending in 854 would fit. With both a bad size and empty
  // runs, the bad size decides the kind.
  const Case cases[] = {
      {"empty file", "", ErrorKind::Fail},
      {"only whitespace and comments", " \n// nothing\n/* here */ ", ErrorKind::Fail},
      {"an array", "[]", ErrorKind::Fail},
      {"a number", "12", ErrorKind::Fail},
      {"a string", "\"map\"", ErrorKind::Fail},
      {"null", "null", ErrorKind::Fail},
      {"an empty object", "{}", ErrorKind::Fail},
      {"not UTF-8", "\x80{}", ErrorKind::Incomplete},
      {"unfinished object", goodMap.substr(0, goodMap.size() - 1), ErrorKind::Fail},
      {"timeLimit as a real", replaced(goodMap, "\"timeLimit\": 90000", "\"timeLimit\": 90000.0"),
       ErrorKind::Fail},
      {"timeLimit with an exponent", replaced(goodMap, "\"timeLimit\": 90000", "\"timeLimit\": 9e4"),
       ErrorKind::Fail},
      {"timeLimit past 64-bit nanoseconds",
       replaced(goodMap, "\"timeLimit\": 90000", "\"timeLimit\": 9223372036855"), ErrorKind::Overflow},
      {"size as a string", replaced(goodMap, "\"size\": 200", "\"size\": \"200\""), ErrorKind::Fail},
      {"vehicleParams an array", replaced(goodMap, "\"vehicleParams\": {", "\"vehicleParams\": [], \"x\": {"),
       ErrorKind::Fail},
      {"maxSpeed only in other capitals", replaced(goodMap, "\"maxSpeed\": 15", "\"MaxSpeed\": 15"),
       ErrorKind::Fail},
      {"crater without r", replaced(goodMap, "\"r\": 6", "\"q\": 6"), ErrorKind::Fail},
      {"boulders null", replaced(goodMap, "\"boulders\": [", "\"boulders\": null, \"b\": ["), ErrorKind::Fail},
      {"empty runs", replaced(goodMap, "\"runs\": [", "\"runs\": [], \"r\": ["), ErrorKind::Empty},
      {"empty runs after a bad size",
       replaced(replaced(goodMap, "\"runs\": [", "\"runs\": [], \"r\": ["), "\"size\": 200", "\"size\": true"),
       ErrorKind::Fail},
      {"vehicle a number", replaced(goodMap, "\"vehicle\": {\"x\": -80", "\"vehicle\": 5, \"v\": {\"x\": -80"),
       ErrorKind::Fail},
      {"infinite dir", replaced(goodMap, "\"dir\": -180", "\"dir\": 1e999"), ErrorKind::Fail},
      {"Martian without speed", replaced(goodMap, "\"speed\": 1,", ""), ErrorKind::Fail},
      {"enemies holds a number", replaced(goodMap, "\"enemies\": []", "\"enemies\": [1]"), ErrorKind::Fail},
  };
  for (const Case& c : cases) {
    const int before = nextDescriptor();
    EXPECT_EQ(c.expected, loadError(write(c.text))) << c.what;
    EXPECT_EQ(before, nextDescriptor()) << c.what << ": the map file stays open";
  }
}

TEST_F(MapLoader, FilesThatCannotBeReadAreIo) {
  EXPECT_EQ(ErrorKind::Io, loadError(dir_ + "/missing.json"));
  EXPECT_EQ(ErrorKind::Io, loadError(dir_));
  // The explicit length 15 keeps the NUL inside the name. If the name were cut there, /dev/null
  // would open and read as an empty file, which gives Fail and not Io.
  EXPECT_EQ(ErrorKind::Io, loadError(std::string("/dev/null\0.json", 15)));
}

TEST(ExampleMap, Loads) {
  const World world = loadMap(MAPS_DIR "/example.json");
  EXPECT_EQ(100.0, world.halfSize);
  EXPECT_GE(world.runs.size(), 3u);
}

// A playable start: every body inside the walls and clear of every obstacle, and no
// Martian close enough to the rover to catch it before it can move.
TEST(ExampleMap, StartsAreClear) {
  const double clearance = 2.0;    // well above the bodies' radii
  const double roverSpace = 20.0;  // between the rover and each Martian
  const World world = loadMap(MAPS_DIR "/example.json");
  const auto distance = [](Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); };
  const auto expectClear = [&](Vec2 pos, const std::string& what) {
    // The larger coordinate decides, as the walls form a square around the origin: with a half
    // size of 100, both must stay below 98 in magnitude.
    EXPECT_LT(std::max(std::abs(pos.x), std::abs(pos.y)), world.halfSize - clearance) << what;
    for (const Obstacle& obstacle : world.obstacles) {
      const Circle circle = std::visit(
          [](const auto& o) {
            // An obstacle type without a circle member takes homeCircle. The test has to be if
            // constexpr in a generic lambda, so that the branch which would not compile for a type
            // is dropped.
            if constexpr (requires { o.circle; }) {
              return o.circle;
            } else {
              return homeCircle;
            }
          },
          obstacle);
      // Measured from the obstacle's edge: a radius of 5 needs a centre distance above 7.
      EXPECT_GT(distance(pos, circle.centre), circle.radius + clearance)
          << what << " overlaps the obstacle at (" << circle.centre.x << ", " << circle.centre.y << ")";
    }
  };
  for (std::size_t r = 0; r < world.runs.size(); ++r) {
    const RunSpec& run = world.runs[r];
    const std::string runName = "run " + std::to_string(r + 1);
    expectClear(run.vehicle.pos, runName + " rover");
    for (const MartianSpec& martian : run.martians) {
      const std::string what = runName + " Martian " + std::to_string(martian.index);
      expectClear(martian.pose.pos, what);
      EXPECT_GT(distance(martian.pose.pos, run.vehicle.pos), roverSpace) << what;
    }
  }
}

}  // namespace
