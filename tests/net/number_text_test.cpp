/*
 * Checks the text that doubles and simulated times turn into, first against tables of expected
 * strings and then against std::to_chars over many generated values. The write functions are
 * tested through a SendPeer: text goes into its send buffer, is flushed, and is read back from the
 * other end of the socket pair, while formatReal, millisText and exactFixedText are called
 * directly. hardDoubles supplies the bulk comparison and also feeds anyBits, which adds raw bit
 * patterns for the exact path. Both generators use fixed seeds, so a failing value comes back on
 * the next run.
 */
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/number_text.h"
#include "send_test_peer.h"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The flush is needed because a short text stays in the buffer until it is sent. A new peer for
// each call means no earlier text can mix in.
std::string realForm(double value) {
  SendPeer peer;
  writeReal(peer.buffer(), value);
  flushSendBuffer(peer.buffer(), peer.buffer().fill());
  return peer.takeText();
}

std::string angleForm(double value) {
  SendPeer peer;
  writeAngle(peer.buffer(), value);
  flushSendBuffer(peer.buffer(), peer.buffer().fill());
  return peer.takeText();
}

// One value with both of its message forms. The test adds the space that ends a real, so the table
// leaves it out; an angle has none.
struct FormCase {
  const char* description;
  double value;
  const char* real;   // without the trailing space
  const char* angle;
};

TEST(NumberText, RealAndAngleForms) {
  // Rounding goes by the exact stored binary value, and only a true tie goes to the even digit.
  // 0.0625 is exactly 62.5 thousandths and becomes 0.062, and 0.1875 is 187.5 and becomes 0.188.
  // 0.0025 is no tie, because the nearest double lies slightly above it, so it becomes 0.003.
  const FormCase cases[] = {
      {"zero", 0.0, "0.000", "0.0"},
      {"negative zero takes no sign", -0.0, "0.000", "0.0"},
      {"below zero rounding to zero keeps its sign", -0.0004, "-0.000", "-0.0"},
      {"-0.04", -0.04, "-0.040", "-0.0"},
      {"-0.05 is stored above the tie in magnitude", -0.05, "-0.050", "-0.1"},
      {"-3.14159", -3.14159, "-3.142", "-3.1"},
      {"0.0625 halfway at three decimals", 0.0625, "0.062", "0.1"},
      {"0.1875 halfway at three decimals", 0.1875, "0.188", "0.2"},
      {"0.0025 stored above the tie", 0.0025, "0.003", "0.0"},
      {"0.0005 stored above the tie", 0.0005, "0.001", "0.0"},
      {"-0.0005", -0.0005, "-0.001", "-0.0"},
      {"0.0004999", 0.0004999, "0.000", "0.0"},
      {"0.9995", 0.9995, "1.000", "1.0"},
      {"rounding lengthens the integer part", 999.9996, "1000.000", "1000.0"},
      {"12.3456", 12.3456, "12.346", "12.3"},
      {"0.25 halfway at one decimal", 0.25, "0.250", "0.2"},
      {"0.75 halfway at one decimal", 0.75, "0.750", "0.8"},
      {"12.25 halfway at one decimal", 12.25, "12.250", "12.2"},
      {"0.35 stored below the tie", 0.35, "0.350", "0.3"},
      {"0.45 stored above the tie", 0.45, "0.450", "0.5"},
      {"0.05", 0.05, "0.050", "0.1"},
      {"179.95 stored below the tie", 179.95, "179.950", "179.9"},
      {"179.96", 179.96, "179.960", "180.0"},
      {"-179.95", -179.95, "-179.950", "-179.9"},
      {"89.95 stored above the tie", 89.95, "89.950", "90.0"},
      {"-180", -180.0, "-180.000", "-180.0"},
      {"-90.04", -90.04, "-90.040", "-90.0"},
      {"123456789", 123456789.0, "123456789.000", "123456789.0"},
      {"1e21 without an exponent", 1e21, "1000000000000000000000.000", "1000000000000000000000.0"},
      {"the double nearest 10^23 in its exact digits", 1e23, "99999999999999991611392.000",
       "99999999999999991611392.0"},
      {"smallest subnormal", std::numeric_limits<double>::denorm_min(), "0.000", "0.0"},
      {"NaN", nan, "nan", "nan"},
      {"NaN with the sign bit", -nan, "nan", "nan"},
      {"infinity", inf, "inf", "inf"},
      {"negative infinity", -inf, "-inf", "-inf"},
  };
  for (const FormCase& row : cases) {
    EXPECT_EQ(realForm(row.value), std::string(row.real) + " ") << row.description;
    EXPECT_EQ(angleForm(row.value), row.angle) << row.description;
  }
}

// The sign is decided before rounding, so -0.0004 keeps its tilde on "~0.000", while -0.0 and a
// NaN with the sign bit compare as not below zero and get none.
TEST(NumberText, FormatRealMarksValuesBelowZeroWithTilde) {
  EXPECT_EQ(formatReal(-3.25, 3), "~3.250");
  EXPECT_EQ(formatReal(-0.0004, 3), "~0.000");
  EXPECT_EQ(formatReal(-inf, 1), "~inf");
  EXPECT_EQ(formatReal(-0.0, 1), "0.0");
  EXPECT_EQ(formatReal(-nan, 3), "nan");
}

// The largest double is about 1.797 × 10^308, which takes 309 integer digits; the point and three
// decimals add the other 4 characters.
TEST(NumberText, TheLargestDoubleHasAllItsDigits) {
  const std::string text = formatReal(std::numeric_limits<double>::max(), 3);
  EXPECT_EQ(text.size(), 309u + 4u);
  EXPECT_EQ(text.substr(0, 6), "179769");
  EXPECT_EQ(text.substr(309), ".000");
}

// The plain conversion, as the fast one must give it digit for digit.
std::string plainFixed(double magnitude, int digits) {
  // The longest text asked for is 309 integer digits, a point and 4 decimals, 314 characters, so
  // 400 leaves room for the whole conversion.
  std::string text(400, '\0');
  const auto result = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                                    std::chars_format::fixed, digits);
  // to_chars writes no terminator and returns the end of its text, so the unused zero bytes are
  // cut off here.
  text.resize(static_cast<std::size_t>(result.ptr - text.data()));
  return text;
}

// NaN is handled first because it fails every ordering comparison. Passing the magnitude on keeps
// to_chars from writing its own minus for -0.0, which must come out unsigned.
std::string plainReal(double value, int digits) {
  if (std::isnan(value)) return "nan";
  const std::string sign = value < 0.0 ? "-" : "";
  if (std::isinf(value)) return sign + "inf";
  return sign + plainFixed(std::fabs(value), digits);
}

// Doubles where the integer path can go wrong: random bit patterns over the whole range,
// exact ties and their neighbours at each number of decimals, values near 2^53 (where the
// path ends) and near 2^64 / 10^d, subnormals, integers, and random short decimals.
std::vector<double> hardDoubles(int rounds) {
  std::mt19937_64 random(20261227);
  std::vector<double> values = {0.0, -0.0, 0x1p-1074, 0x1p-1022, 0.0005, 0.0015, 0.0625, 0.5, 1.5,
                                2.5, 0x1p52, 0x1p53, std::nextafter(0x1p53, 0.0), 0x1p53 + 2.0,
                                std::numeric_limits<double>::max()};
  for (int i = 0; i < rounds; ++i) {
    const auto bits = random();
    const double any = std::bit_cast<double>(bits);
    // A random pattern with all exponent bits set is an infinity or a NaN, about one in 2048, and
    // is dropped.
    if (std::isfinite(any)) values.push_back(any);
    // A tie at d decimals: an odd multiple of 2^-j with 2^j dividing 2 × 10^d.
    const int d = static_cast<int>(random() % 4);
    // With d = 0 and a draw of 2000 this is 2.0 + 0.5 = 2.5, which rounds to the even 2. The
    // neighbours pushed next must go to 2 and 3, so a path that loses the last bit shows up.
    const double tie = static_cast<double>(random() % 4'000'000) / 1000.0 + 0.5 * std::pow(10.0, -d);
    values.push_back(tie);
    values.push_back(std::nextafter(tie, 0.0));
    values.push_back(std::nextafter(tie, 1e300));
    // The shift leaves 53 bits, which a double holds exactly, and the scaling by 2^0 down to 2^-79
    // moves the point through them.
    values.push_back(std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 80)));
    values.push_back(static_cast<double>(random() >> (random() % 64)));
    // The cast to a signed type comes before the subtraction; in unsigned arithmetic the values
    // below zero would wrap to huge ones.
    values.push_back(static_cast<double>(static_cast<std::int64_t>(random() % 2'000'000) - 1'000'000) / 1000.0);
    // The exponents run from -1030 to -1069, all below the smallest normal 2^-1022, so each result
    // is a nonzero subnormal.
    values.push_back(std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52, -1030 - static_cast<int>(random() % 40)));
  }
  return values;
}

TEST(NumberText, FastFixedTextEqualsThePlainConversion) {
  const std::vector<double> values = hardDoubles(30'000);
  for (const double value : values) {
    for (const double v : {value, -value}) {
      for (int digits = 0; digits <= 4; ++digits) {
        const std::string expected = plainReal(v, digits);
        // formatReal marks a negative with a tilde where the message form has a minus. Fixed
        // notation has no exponent, so the first character is the only place a minus can be.
        std::string tilde = expected;
        if (tilde[0] == '-') tilde[0] = '~';
        ASSERT_EQ(formatReal(v, digits), tilde) << std::hexfloat << v << " at " << digits;
      }
    }
  }
  // The message forms share that path; one peer, one flush per value.
  SendPeer peer;
  // Flushing the whole fill and then draining the socket leaves both empty, so one peer can serve
  // all the values.
  const auto sent = [&peer](auto write, double v) {
    write(peer.buffer(), v);
    flushSendBuffer(peer.buffer(), peer.buffer().fill());
    return peer.takeText();
  };
  // A round of hardDoubles adds 8 values, or 7 when its random pattern is not finite. A step of 7
  // therefore drifts through the kinds of value instead of landing on the same one each time.
  for (std::size_t i = 0; i < values.size(); i += 7) {
    for (const double v : {values[i], -values[i]}) {
      ASSERT_EQ(sent(writeReal, v), plainReal(v, 3) + " ") << std::hexfloat << v;
      ASSERT_EQ(sent(writeAngle, v), plainReal(v, 1)) << std::hexfloat << v;
    }
  }
}

// Bit patterns for the exact path on its own: every exponent with random fractions and
// signs, NaN payloads quiet and signalling, both zeros and infinities, subnormals and the
// ends of the path, plus the hard doubles above with both signs.
std::vector<std::uint64_t> anyBits(int rounds) {
  std::mt19937_64 random(20261228);
  constexpr std::uint64_t sign = std::uint64_t{1} << 63;
  constexpr std::uint64_t fractionMask = (std::uint64_t{1} << 52) - 1;
  std::vector<std::uint64_t> patterns = {
      0, sign, 0x7FF0'0000'0000'0000, sign | 0x7FF0'0000'0000'0000,  // ±0, ±inf
      0x7FF8'0000'0000'0000, 0x7FF0'0000'0000'0001, 0xFFF8'0000'0000'0001, 0x7FFF'FFFF'FFFF'FFFF,
      1, fractionMask, sign | 1, sign | fractionMask,  // subnormal ends
      0x4340'0000'0000'0000, 0x433F'FFFF'FFFF'FFFF, 0xC340'0000'0000'0000,  // 2^53, below it, -2^53
      0x4330'0000'0000'0000};  // 2^52, where the shift is 0
  for (int i = 0; i < rounds; ++i) {
    patterns.push_back(random());
    const std::uint64_t exponent = random() % 2048;
    patterns.push_back((random() & sign) | (exponent << 52) | (random() & fractionMask));
    // Dense where the path runs: exponents from the subnormals to just past 2^53.
    const std::uint64_t inRange = random() % 1077;
    // The varying shift keeps between 52 and 1 low fraction bits, so many values lie just above a
    // power of two.
    patterns.push_back((random() & sign) | (inRange << 52) | (random() >> (12 + random() % 52)));
    patterns.push_back((random() & sign) | 0x7FF0'0000'0000'0000 | (random() & fractionMask));
  }
  for (const double value : hardDoubles(rounds / 10)) {
    patterns.push_back(std::bit_cast<std::uint64_t>(value));
    patterns.push_back(std::bit_cast<std::uint64_t>(value) ^ sign);
  }
  return patterns;
}

TEST(NumberText, ExactPathEqualsThePlainConversionForAnyBits) {
  const std::vector<std::uint64_t> patterns = anyBits(100'000);
  // A pattern inside the path counts four times, once for each of 0 to 3 decimals. The final check
  // therefore needs more than a quarter of the patterns inside, so that the test cannot pass on
  // refusals alone.
  std::size_t taken = 0;
  for (const std::uint64_t bits : patterns) {
    const double value = std::bit_cast<double>(bits);
    const bool inPath = std::fabs(value) < 0x1p53;  // false for NaN
    for (int digits = -1; digits <= 5; ++digits) {
      char out[exactFixedRoom];
      const std::size_t length = exactFixedText(value, digits, out);
      // A length of 0 is how the exact path declines a value or a number of decimals.
      if (!inPath || digits < 0 || digits > 3) {
        ASSERT_EQ(length, 0u) << std::hex << bits << " at " << digits;
        continue;
      }
      ++taken;
      // The path writes the magnitude only, so -1.5 at one decimal is expected as "1.5".
      ASSERT_EQ(std::string(out, length), plainFixed(std::fabs(value), digits))
          << std::hex << bits << " at " << digits;
    }
  }
  EXPECT_GT(taken, patterns.size());  // most patterns run the path at each of 0–3 decimals
  char out[exactFixedRoom];
  // 1.5 is within the path, so only the number of decimals can cause these refusals.
  for (const int digits : {std::numeric_limits<int>::min(), -64, 64, std::numeric_limits<int>::max()}) {
    EXPECT_EQ(exactFixedText(1.5, digits, out), 0u) << digits;
  }
}

struct MillisCase {
  const char* description;
  SimTime time;
  const char* text;
};

TEST(NumberText, MillisecondsTruncateTowardZero) {
  // Times count nanoseconds. The sign follows the truncated result, so -999'999 gives a plain "0",
  // unlike formatReal, which keeps the tilde on a rounded zero. The smallest SimTime has no
  // positive counterpart, so negating it in its own type before dividing would overflow.
  const MillisCase cases[] = {
      {"zero", 0, "0"},
      {"just under 1 ms", 999'999, "0"},
      {"1 ms", 1'000'000, "1"},
      {"just under 2 ms", 1'999'999, "1"},
      {"100 ms", 100'000'000, "100"},
      {"a minute", milliseconds(60'000), "60000"},
      {"just over -1 ms", -999'999, "0"},
      {"negative, toward zero, with tilde", -1'500'000, "~1"},
      {"negative whole milliseconds", milliseconds(-5), "~5"},
      {"the smallest SimTime", std::numeric_limits<SimTime>::min(), "~9223372036854"},
      {"the largest SimTime", std::numeric_limits<SimTime>::max(), "9223372036854"},
  };
  for (const MillisCase& row : cases) {
    EXPECT_EQ(millisText(row.time), row.text) << row.description;
    SendPeer peer;
    // The written form must equal the returned one, tilde included, whereas writeReal sends a
    // minus.
    writeMillis(peer.buffer(), row.time);
    flushSendBuffer(peer.buffer(), peer.buffer().fill());
    EXPECT_EQ(peer.takeText(), row.text) << row.description;
  }
}

}  // namespace
