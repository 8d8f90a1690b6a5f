/*
 * Checks the step from a JSON tree to the World that a map describes, first for single numbers and
 * then for whole maps. Integers must round once to the nearest double, and times become
 * nanoseconds or end in Overflow. The whole-map tests start from a good tree, and those about
 * faults change a place in it before decoding. errorOf turns a thrown Error into a kind that can
 * be compared, so one table can hold both successes and failures.
 */
#include "mapfile/map_decoding.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>
#include <functional>
#include <limits>
#include <optional>

#include "mapfile/heading.h"
#include "mapfile/map_loader.h"
#include "platform/errors.h"
#include "json_builder.h"

namespace {

// The kind that a call ends with, or nullopt when it returns.
std::optional<ErrorKind> errorOf(const std::function<void()>& call) {
  // Only Error is caught; another type of exception passes on to the test framework and fails the
  // test.
  try {
    call();
  } catch (const Error& error) {
    return error.kind();
  }
  return std::nullopt;
}

mpz_class pow2(unsigned long n) {
  mpz_class result;
  mpz_ui_pow_ui(result.get_mpz_t(), 2, n);
  return result;
}

TEST(DecodeNumber, IntegersRoundOnceToNearestEven) {
  const double inf = std::numeric_limits<double>::infinity();
  const double two53 = 9007199254740992.0;
  const double two55 = 4.0 * two53;
  const double largest = std::numeric_limits<double>::max();
  mpz_class fourHundredNines(std::string(400, '9'));
  struct Case {
    const char* what;
    mpz_class value;
    double expected;
  };
  // Between 2^53 and 2^54 doubles lie 2 apart, so 2^53 + 3 is midway between 2^53 + 2 and 2^53 +
  // 4, and the latter has the even significand. Above 2^55 they lie 8 apart, which makes + 4 and +
  // 12 the ties. Half a step above the largest double, at 2^1024 - 2^970, the result is infinity
  // and not an error.
  const Case cases[] = {
      {"small", 42, 42.0},
      {"negative", -7, -7.0},
      {"2^53 exact", pow2(53), two53},
      {"2^53 + 1 ties to even, down", pow2(53) + 1, two53},
      {"2^53 + 3 ties to even, up (truncation would give 2^53 + 2)", pow2(53) + 3, two53 + 4.0},
      {"-(2^53 + 3)", -(pow2(53) + 3), -(two53 + 4.0)},
      {"2^55 + 4 ties to even, down", pow2(55) + 4, two55},
      {"2^55 + 12 ties to even, up", pow2(55) + 12, two55 + 16.0},
      {"2^55 + 5 lies above the tie, up", pow2(55) + 5, two55 + 8.0},
      {"2^55 + 3 lies below the tie, down", pow2(55) + 3, two55},
      {"2^64 + 1", pow2(64) + 1, 18446744073709551616.0},
      {"largest double", pow2(1024) - pow2(971), largest},
      {"just below the overflow tie", pow2(1024) - pow2(970) - 1, largest},
      {"the overflow tie rounds to infinity", pow2(1024) - pow2(970), inf},
      {"400 nines", fourHundredNines, inf},
      {"minus 400 nines", -fourHundredNines, -inf},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, decodeNumber(exactInteger(c.value))) << c.what;
  EXPECT_FALSE(std::signbit(decodeNumber(integer("-0")))) << "-0 is the integer zero";
}

// About 64 bits, the integer is held inline on one side and by GMP on the other.
TEST(DecodeNumber, SixtyFourBitBoundaries) {
  const double two63 = 9223372036854775808.0;
  const double two64 = 18446744073709551616.0;
  // Doubles just below 2^63 lie 1024 apart, so 9223372036854775807 becomes exactly 2^63. The third
  // column is what decodeMilliseconds ends with; only the last row is small enough to be
  // multiplied by 1,000,000.
  const struct {
    const char* digits;
    double value;
    std::optional<ErrorKind> asTimeLimit;
  } cases[] = {
      {"9223372036854775807", two63, ErrorKind::Overflow},
      {"-9223372036854775807", -two63, ErrorKind::Overflow},
      {"9223372036854775808", two63, ErrorKind::Overflow},
      {"-9223372036854775808", -two63, ErrorKind::Overflow},
      {"-9223372036854775809", -two63, ErrorKind::Overflow},
      {"18446744073709551616", two64, ErrorKind::Overflow},
      {"18446744073709551617", two64, ErrorKind::Overflow},
      {"-36893488147419103232", -2.0 * two64, ErrorKind::Overflow},
      {"123456789012345678901234567890", 123456789012345678901234567890.0, ErrorKind::Overflow},
      {"9223372036854", 9223372036854.0, std::nullopt},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(decodeNumber(integer(row.digits))),
              std::bit_cast<std::uint64_t>(row.value))
        << row.digits;
    EXPECT_EQ(row.asTimeLimit, errorOf([&] { decodeMilliseconds(integer(row.digits)); })) << row.digits;
  }
}

// The inline conversion against the exact rounding, bit for bit, over random
// integers, those about 2^53 and 2^63, and exact halfway cases.
TEST(DecodeNumber, InlineIntegersRoundAsTheExactRule) {
  std::mt19937_64 random(53);
  std::vector<std::int64_t> values = {0, 1, -1, std::numeric_limits<std::int64_t>::max(),
                                      std::numeric_limits<std::int64_t>::min()};
  for (int i = 0; i < 100000; ++i) {
    const int bits = 1 + static_cast<int>(random() % 63);
    // bits runs from 1 to 63, so the shift is never 64, which would be undefined, and the
    // magnitude stays below 2^63, so its negation cannot overflow. Drawing the length first gives
    // short numbers the same share as long ones.
    const std::uint64_t magnitude = random() >> (64 - bits);
    const std::int64_t value = static_cast<std::int64_t>(magnitude);
    values.push_back(random() % 2 == 0 ? value : -value);
  }
  // Offsets only go down, since adding to the maximum would overflow. Below 2^63 the offset 511
  // gives 2^63 - 512, a tie between 2^63 - 1024 and 2^63.
  for (const std::int64_t centre : {std::int64_t{1} << 53, std::numeric_limits<std::int64_t>::max()}) {
    for (std::int64_t offset = 0; offset < 2000; ++offset) {
      values.push_back(centre - offset);
      values.push_back(-(centre - offset));
    }
  }
  for (int i = 0; i < 20000; ++i) {
    // A 53-bit significand shifted left, plus half of its last place: a tie, and its neighbours.
    const int shift = 1 + static_cast<int>(random() % 10);
    const std::int64_t tie = static_cast<std::int64_t>(((random() >> 11) | (std::uint64_t{1} << 52)) << shift) +
                             (std::int64_t{1} << (shift - 1));
    for (const std::int64_t value : {tie - 1, tie, tie + 1}) {
      values.push_back(value);
      values.push_back(-value);
    }
  }
  for (const std::int64_t value : values) {
    const double fast = decodeNumber(JsonValue::integer(value));
    // The reference value goes through GMP. mpz_class has a constructor for long but none for long
    // long, hence the cast, which keeps the value only where long has 64 bits.
    const double exact = integerToDouble(mpz_class(static_cast<long>(value)));
    ASSERT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(exact)) << value;
  }
}

TEST(DecodeNumber, RealsPassUnchangedOtherCasesFail) {
  EXPECT_TRUE(std::signbit(decodeNumber(real(-0.0))));
  // Infinity passes here, because decodeNumber does not ask for a finite value; the dir of a pose
  // is refused by a separate check.
  EXPECT_EQ(std::numeric_limits<double>::infinity(), decodeNumber(real(HUGE_VAL)));
  EXPECT_EQ(2.5, decodeNumber(real(2.5)));
  for (const JsonValue& value : {other(), array(), object()}) {
    EXPECT_EQ(ErrorKind::Fail, errorOf([&] { decodeNumber(value); }));
  }
}

TEST(DecodeMilliseconds, ExactNanosecondsOrOverflow) {
  struct Case {
    const char* what;
    JsonValue value;
    std::optional<ErrorKind> error;
    SimTime expected;
  };
  // One millisecond is 1,000,000 ns. 9223372036854 ms gives 9223372036854000000, below the limit
  // of 9223372036854775807, and one more would give 9223372036855000000. A real is refused even
  // when it is whole.
  const Case cases[] = {
      {"a minute", integer(60000), std::nullopt, 60'000'000'000},
      {"zero", integer(0), std::nullopt, 0},
      {"negative", integer(-5), std::nullopt, -5'000'000},
      {"largest that fits", integer("9223372036854"), std::nullopt, 9'223'372'036'854'000'000},
      {"smallest that fits", integer("-9223372036854"), std::nullopt, -9'223'372'036'854'000'000},
      {"one more", integer("9223372036855"), ErrorKind::Overflow, 0},
      {"one less", integer("-9223372036855"), ErrorKind::Overflow, 0},
      {"beyond 64 bits", integer("100000000000000000000"), ErrorKind::Overflow, 0},
      {"a whole real", real(60000.0), ErrorKind::Fail, 0},
      {"a string", other(), ErrorKind::Fail, 0},
  };
  for (const Case& c : cases) {
    SimTime result = 0;
    EXPECT_EQ(c.error, errorOf([&] { result = decodeMilliseconds(c.value); })) << c.what;
    // After an error result still holds its initial 0, so it is compared only on success.
    if (!c.error) {
      EXPECT_EQ(c.expected, result) << c.what;
    }
  }
}

TEST(DecodeTimeLimit, RoomForEveryScoreOrOverflow) {
  struct Case {
    const char* what;
    const char* milliseconds;
    std::optional<ErrorKind> error;
  };
  // 2 × 4611686017927 + 1000 is 9223372036854, the largest number of milliseconds that fits; one
  // more makes it 9223372036856. 4611686018427 doubles to 9223372036854, which fits, and fails
  // only through the added 1000. The lower bound mirrors the upper one, although -4611686017928
  // doubled and raised by 1000 would still fit.
  const Case cases[] = {
      {"largest with room: 2 × limit + 1000 ms fits", "4611686017927", std::nullopt},
      {"smallest with room", "-4611686017927", std::nullopt},
      {"zero", "0", std::nullopt},
      {"one more", "4611686017928", ErrorKind::Overflow},
      {"one less", "-4611686017928", ErrorKind::Overflow},
      {"whose doubling alone overflows", "-4611686018428", ErrorKind::Overflow},
      {"whose crater score would overflow after its letter", "4611686018427", ErrorKind::Overflow},
      {"whose nanoseconds fit, nothing more", "9223372036854", ErrorKind::Overflow},
      {"whose nanoseconds do not fit", "-9223372036855", ErrorKind::Overflow},
  };
  for (const Case& c : cases) {
    SimTime result = 0;
    EXPECT_EQ(c.error, errorOf([&] { result = decodeTimeLimit(integer(c.milliseconds)); })) << c.what;
    if (!c.error) {
      // The extra room is only checked: the limit returned is the plain conversion.
      EXPECT_EQ(decodeMilliseconds(integer(c.milliseconds)), result) << c.what;
    }
  }
  EXPECT_EQ(ErrorKind::Fail, errorOf([] { decodeTimeLimit(real(60000.0)); }));
}

// Gives the eight members consecutive values from base, so that two swapped fields show up in the
// comparison.
JsonValue params(double base) {
  std::vector<Member> members;
  for (const char* key : {"maxSpeed", "accel", "brake", "turn", "hardTurn", "rotAccel", "frontView", "rearView"}) {
    members.push_back({key, real(base)});
    base += 1.0;
  }
  return object(std::move(members));
}

JsonValue circle(double x, double y, double r) {
  return object({{"x", real(x)}, {"y", real(y)}, {"r", real(r)}});
}

// Only view varies, so it tells the enemies of a run apart and reveals their order.
JsonValue enemy(double view) {
  return object({{"x", integer(1)}, {"y", integer(2)}, {"dir", integer(90)}, {"speed", integer(3)},
                 {"view", real(view)}});
}

JsonValue run(std::vector<JsonValue> enemies) {
  return object({{"vehicle", object({{"x", real(-50)}, {"y", real(25)}, {"dir", integer(-190)}})},
                 {"enemies", array(std::move(enemies))}});
}

// Builds a new tree on each call, so a test may spoil its own without affecting another. The
// parameter sets run from 1 to 8 and from 11 to 18, so neither can pass for the other.
JsonValue goodMap() {
  return object({
      {"size", integer(200)},
      {"timeLimit", integer(90000)},
      {"vehicleParams", params(1.0)},
      {"martianParams", params(11.0)},
      {"craters", array({circle(10, 10, 3)})},
      {"boulders", array({circle(-10, 10, 2), circle(0, -30, 4)})},
      {"runs", array({run({enemy(20), enemy(30)}), run({})})},
  });
}

World decode(const JsonValue& map) { return decodeMap(map.object().value()); }

TEST(DecodeMap, BuildsTheWorldFromTheTree) {
  const World world = decode(goodMap());
  // size is the whole side, 200, and the world keeps half of it; 90000 ms become 90,000,000,000
  // ns.
  EXPECT_EQ(100.0, world.halfSize);
  EXPECT_EQ(90'000'000'000, world.timeLimit);
  EXPECT_EQ((MotionParams{1, 2, 3, 4, 5, 6, 7, 8}), world.vehicleParams);
  EXPECT_EQ((MotionParams{11, 12, 13, 14, 15, 16, 17, 18}), world.martianParams);
  // homeBase is not in the map: it comes first, followed by the craters and then the boulders in
  // map order. The lists are compared in sequence, so the order counts.
  const std::vector<Obstacle> obstacles{homeBase, Crater{{3, {10, 10}}}, Boulder{{2, {-10, 10}}},
                                        Boulder{{4, {0, -30}}}};
  EXPECT_EQ(obstacles, world.obstacles.list());
  ASSERT_EQ(2u, world.runs.size());
  // The heading is folded from -190 to 170, but the direction vector comes from -190 itself;
  // vectors of equivalent headings can differ in their last bits.
  const Pose rover{0.0, 0.0, 170.0, {-50, 25}, headingVector(-190.0)};
  EXPECT_EQ(rover, world.runs[0].vehicle);
  // The world starts with the vehicle pose of the first run.
  EXPECT_EQ(rover, world.vehiclePose);
  ASSERT_EQ(2u, world.runs[0].martians.size());
  const Pose martian{3.0, 0.0, 90.0, {1, 2}, headingVector(90.0)};
  // The second field is the place in the run's enemies, 0 and then 1.
  EXPECT_EQ((MartianSpec{20.0, 0, "wander", martian}), world.runs[0].martians[0]);
  EXPECT_EQ((MartianSpec{30.0, 1, "wander", martian}), world.runs[0].martians[1]);
  EXPECT_TRUE(world.runs[1].martians.empty());
  // The world's own control, Martians and tracked objects start idle or empty, even though the
  // first run lists two Martians.
  EXPECT_EQ(idleControl, world.control);
  EXPECT_TRUE(world.martians.empty());
  EXPECT_TRUE(world.trackedObjects.empty());
}

// A heading loads while its direction vector is finite; past about 5.72e307 degrees
// the turn into radians overflows and the vector would be NaN.
TEST(DecodeMap, StartDirectionsMustBeFinite) {
  struct Case {
    const char* what;
    double dir;
    bool loads;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The bound is the largest double divided by pi: 5.72e307 × pi is about 1.797e308 and still
  // finite, while 5.73e307 × pi would be about 1.800e308 and is not.
  const Case cases[] = {
      {"5e307", 5e307, true},
      {"5.72e307", 5.72e307, true},
      {"-5.72e307", -5.72e307, true},
      {"5.73e307", 5.73e307, false},
      {"1e308", 1e308, false},
      {"-1e308", -1e308, false},
      {"largest double", std::numeric_limits<double>::max(), false},
      {"infinity", inf, false},
      {"minus infinity", -inf, false},
  };
  for (const Case& c : cases) {
    for (const bool ofMartian : {false, true}) {
      JsonValue map = goodMap();
      // These references lead into the tree behind map, so the assignment to dir below is what
      // decode sees. Copies of the values would leave the map unchanged.
      JsonValue& runValue = element(member(map, "runs"), 0);
      JsonValue& pose = ofMartian ? element(member(runValue, "enemies"), 1) : member(runValue, "vehicle");
      member(pose, "dir") = real(c.dir);
      std::optional<World> world;
      const std::optional<ErrorKind> error = errorOf([&] { world = decode(map); });
      EXPECT_EQ(c.loads ? std::nullopt : std::optional(ErrorKind::Fail), error) << c.what << ofMartian;
      // An error leaves world empty, and there is no pose to compare.
      if (!world) continue;
      const Pose& loaded = ofMartian ? world->runs[0].martians[1].pose : world->runs[0].vehicle;
      EXPECT_EQ(headingVector(c.dir), loaded.dirVec) << c.what << ofMartian;
      EXPECT_TRUE(std::isfinite(loaded.dirVec.x) && std::isfinite(loaded.dirVec.y)) << c.what << ofMartian;
      EXPECT_EQ(normaliseHeading(c.dir), loaded.heading) << c.what << ofMartian;
    }
  }
}

// Each row spoils the good map; the kind is that of the first faulty step.
TEST(DecodeMap, FaultsEndDecodingWithTheFirstFaultsKind) {
  struct Case {
    const char* what;
    std::function<void(JsonValue&)> spoil;
    ErrorKind expected;
  };
  // Two rows hold two faults and so fix the order of the steps: a bad size wins over empty runs,
  // and a time limit of about 10^20 ns wins over vehicleParams. The infinite dir is a valid number
  // to decodeNumber and fails only as a direction. The last row spoils the second run, which shows
  // that runs after the first are decoded too.
  const Case cases[] = {
      {"no size", [](JsonValue& m) { removeMember(m, "size"); }, ErrorKind::Fail},
      {"empty runs", [](JsonValue& m) { member(m, "runs") = array(); }, ErrorKind::Empty},
      {"bad size before empty runs",
       [](JsonValue& m) {
         member(m, "size") = other();
         member(m, "runs") = array();
       },
       ErrorKind::Fail},
      {"overflowing time limit before a bad vehicleParams",
       [](JsonValue& m) {
         member(m, "timeLimit") = integer("99999999999999");
         member(m, "vehicleParams") = array();
       },
       ErrorKind::Overflow},
      {"vehicleParams not an object", [](JsonValue& m) { member(m, "vehicleParams") = integer(3); },
       ErrorKind::Fail},
      {"martianParams lacks rearView", [](JsonValue& m) { removeMember(member(m, "martianParams"), "rearView"); },
       ErrorKind::Fail},
      {"craters an object", [](JsonValue& m) { member(m, "craters") = object(); }, ErrorKind::Fail},
      {"boulder element a number", [](JsonValue& m) { element(member(m, "boulders"), 1) = real(1); },
       ErrorKind::Fail},
      {"runs an object", [](JsonValue& m) { member(m, "runs") = object(); }, ErrorKind::Fail},
      {"vehicle an array", [](JsonValue& m) { member(element(member(m, "runs"), 0), "vehicle") = array(); },
       ErrorKind::Fail},
      {"infinite dir",
       [](JsonValue& m) { member(member(element(member(m, "runs"), 0), "vehicle"), "dir") = real(HUGE_VAL); },
       ErrorKind::Fail},
      {"NaN dir of a Martian",
       [](JsonValue& m) {
         member(element(member(element(member(m, "runs"), 0), "enemies"), 1), "dir") =
             real(std::numeric_limits<double>::quiet_NaN());
       },
       ErrorKind::Fail},
      {"enemy without view",
       [](JsonValue& m) { removeMember(element(member(element(member(m, "runs"), 0), "enemies"), 0), "view"); },
       ErrorKind::Fail},
      {"enemy a number", [](JsonValue& m) { member(element(member(m, "runs"), 1), "enemies") = array({real(1)}); },
       ErrorKind::Fail},
  };
  for (const Case& c : cases) {
    // Each row spoils a tree of its own, because the changes are made in place and would otherwise
    // add up.
    JsonValue map = goodMap();
    c.spoil(map);
    EXPECT_EQ(c.expected, errorOf([&] { decode(map); })) << c.what;
  }
}

}  // namespace
