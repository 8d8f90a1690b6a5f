/*
 * Checks how the text of a JSON number becomes a value: a double, an integer of any size, or an
 * integer that must fit in 64 bits. Fixed tables pin down rounding, signed zeros and range limits;
 * seeded random literals then compare the real and 64-bit conversions with exact ones. A decimal
 * exponent just outside the accepted range ends in an Overflow error, whereas a value merely too
 * large for a double gives infinity.
 */
#include "json/literal_values.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double smallestSubnormal = std::numeric_limits<double>::denorm_min();
// This is exactly 1 + 2^-53, the midpoint between 1 and the next double, so one further nonzero
// digit decides the rounding. It must stay above realCases: objects in one file are initialised in
// order, and the table copies this string.
const std::string halfwayAboveOne = "1.00000000000000011102230246251565404236316680908203125";

struct RealCase {
  const char* description;
  std::string text;
  double value;  // compared bit for bit, so signed zeros count
};

// Half the smallest subnormal is about 2.47e-324, so 3e-324 rounds up to that subnormal and 2e-324
// falls to zero. A zero keeps its sign and stays zero even under a huge exponent.
const RealCase realCases[] = {
    {"plain fraction", "1.5", 1.5},
    {"exponent only", "1E5", 100000.0},
    {"negative exponent", "-1e-2", -0.01},
    {"fraction with exponent", "0.5e+1", 5.0},
    {"trailing zero", "2.50", 2.5},
    {"leading fraction zeros", "0.000125e3", 0.125},
    {"integer part scaled", "12.5e-1", 1.25},
    {"negative zero", "-0.0", -0.0},
    {"negative zero with exponent", "-0e5", -0.0},
    {"negative zero with fraction zeros", "-0.000E-7", -0.0},
    {"zero with an exponent out of range", "0.0e4294967295", 0.0},
    {"overflow to infinity", "1e400", inf},
    {"negative overflow", "-1e400", -inf},
    {"largest finite double", "1.7976931348623157e308", std::numeric_limits<double>::max()},
    {"just beyond the largest double", "1.7976931348623159e308", inf},
    {"underflow to zero", "1e-400", 0.0},
    {"smallest subnormal", "4.9e-324", smallestSubnormal},
    {"rounds up to the smallest subnormal", "3e-324", smallestSubnormal},
    {"below half the smallest subnormal", "2e-324", 0.0},
    {"negative underflow", "-2e-324", -0.0},
    {"largest subnormal", "2.2250738585072011e-308",
     std::numeric_limits<double>::min() - smallestSubnormal},
    {"halfway rounds to even", halfwayAboveOne, 1.0},
    {"just above halfway", halfwayAboveOne + "1", std::nextafter(1.0, 2.0)},
    {"sticky digit far beyond halfway", halfwayAboveOne + std::string(2000, '0') + "1",
     std::nextafter(1.0, 2.0)},
    {"zeros beyond halfway keep the tie", halfwayAboveOne + std::string(2000, '0'), 1.0},
    {"exponent magnitude beyond 32 bits", "1e4294967295", inf},
    {"negative, exponent beyond 32 bits", "-1e4294967295", -inf},
    {"tiny exponent beyond 32 bits", "1e-4294967295", 0.0},
    {"exponent magnitude just beyond int32", "1e2147483648", inf},
    {"highest decimal exponent", "1e2147483646", inf},
    {"lowest decimal exponent", "0.1e-2147483647", 0.0},
};

TEST(RealLiteralValue, CorrectlyRounded) {
  for (const RealCase& row : realCases) {
    double value = realLiteralValue(row.text);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(row.value))
        << row.description << ": got " << value;
  }
}

// The short cut against the canonical rule, bit for bit, over random literals,
// exact ties between neighbouring doubles, and the ends of the double range.
TEST(RealLiteralValue, ShortCutMatchesTheCanonicalRule) {
  std::mt19937_64 random(1616);
  // Draws from the shared generator, so moving a call changes the literals drawn after it.
  auto digits = [&](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  std::vector<std::string> texts;
  for (int i = 0; i < 100000; ++i) {
    std::string text = random() % 2 == 0 ? "-" : "";
    const std::size_t integerDigits = random() % 25;
    if (integerDigits == 0) {
      text += '0';
    } else {
      // Drawn in this order so that the seed gives the same cases whatever the compiler.
      const std::string rest = digits(integerDigits - 1);
      // A JSON integer part of several digits may not begin with 0, hence 1 to 9 here.
      text += static_cast<char>('1' + random() % 9);
      text += rest;
    }
    const bool fraction = random() % 3 != 0;
    if (fraction) {
      text += '.';
      text += digits(1 + random() % 25);
    }
    // Without a fraction an exponent is forced, since a bare digit string would be an integer
    // literal.
    if (!fraction || random() % 2 == 0) {
      text += random() % 2 == 0 ? "e" : "E";
      const int sign = static_cast<int>(random() % 3);
      if (sign > 0) text += sign == 1 ? "+" : "-";
      // Exponents up to 359 in either direction pass both ends of the double range, about 1.8e308
      // and 4.9e-324.
      text += std::to_string(random() % 360);
    }
    texts.push_back(text);
  }
  for (int i = 0; i < 20000; ++i) {
    // Odd multiples of half a unit in the last place: ties to even.
    const std::uint64_t above53 = (std::uint64_t{1} << 53) + (random() >> 12) * 2 + 1;
    // From 2^53 to 2^54 doubles lie 2 apart, so an odd integer such as 9007199254740993 is a
    // midpoint.
    texts.push_back(std::to_string(above53) + ".0");
    texts.push_back(std::to_string(above53) + "e0");
    const std::uint64_t above52 = (std::uint64_t{1} << 52) + (random() >> 13);
    // Between 2^52 and 2^53 doubles lie 1 apart, so .5 makes a tie; the final 1 of the negative
    // text below breaks it away from zero.
    texts.push_back(std::to_string(above52) + ".5");
    std::string negative = "-";
    negative += std::to_string(above52);
    negative += ".50000000000000000001";
    texts.push_back(negative);
  }
  // 2.4703282292062327e-324 and 2.4703282292062328e-324 lie on either side of half the smallest
  // subnormal. Of the three literals near 1.797693134862315e308, the first two round to the
  // largest double and the third to infinity.
  for (const char* edge : {"4.9406564584124654e-324", "2.4703282292062327e-324", "2.4703282292062328e-324",
                           "2.2250738585072014e-308", "2.2250738585072011e-308", "1.7976931348623157e308",
                           "1.7976931348623158e308", "1.7976931348623159e308", "1e-400", "1e400", "0e5",
                           "-0.0", "0.000000000000000000000000000000000000000001"}) {
    texts.push_back(edge);
  }
  for (const std::string& text : texts) {
    ASSERT_EQ(std::bit_cast<std::uint64_t>(realLiteralValue(text)),
              std::bit_cast<std::uint64_t>(canonicalRealLiteralValue(text)))
        << text;
  }
}

TEST(RealLiteralValue, DecimalExponentOutOfRangeIsOverflow) {
  for (const char* text : {"1e2147483647", "10e2147483646", "0.01e-2147483647", "-123.0e2147483645"}) {
    try {
      realLiteralValue(text);
      ADD_FAILURE() << text << " gave a value";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::Overflow) << text;
    }
  }
}

TEST(IntLiteralValue, ExactAtAnySize) {
  EXPECT_EQ(intLiteralValue("-0"), 0);
  EXPECT_EQ(intLiteralValue("-7"), -7);
  std::string big = "1" + std::string(300, '0');
  mpz_class tenTo300;
  mpz_ui_pow_ui(tenTo300.get_mpz_t(), 10, 300);
  EXPECT_EQ(intLiteralValue(big), tenTo300);
  EXPECT_EQ(intLiteralValue("-" + big), -tenTo300);
}

// The 64-bit value where the exact one fits, nothing elsewhere.
std::optional<std::int64_t> fittingValue(const std::string& text) {
  mpz_class exact = intLiteralValue(text);
  // GMP is asked about long, so this matches std::int64_t only where long has 64 bits.
  if (!mpz_fits_slong_p(exact.get_mpz_t())) return std::nullopt;
  return mpz_get_si(exact.get_mpz_t());
}

TEST(Int64LiteralValue, ExactlyWhereTheValueFits) {
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
  // 18446744073709551616 is 2^64, which unsigned 64-bit arithmetic wraps to 0, so a range check on
  // the wrapped result would miss it.
  const struct {
    const char* text;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"0", 0},
      {"-0", 0},
      {"9223372036854775807", most},
      {"-9223372036854775807", -most},
      {"-9223372036854775808", least},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"-18446744073709551616", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"123456789012345678901234567890", std::nullopt},
  };
  for (const auto& row : cases) EXPECT_EQ(int64LiteralValue(row.text), row.value) << row.text;

  // Random digit strings of every length about the boundary, against the exact value.
  std::mt19937_64 random(16);
  for (int i = 0; i < 100000; ++i) {
    std::string text = random() % 2 == 0 ? "-" : "";
    // Lengths of 1 to 22 digits lie on both sides of the 19 digits of the largest 64-bit value.
    const std::size_t digits = 1 + random() % 22;
    text += static_cast<char>('1' + random() % 9);
    while (text.size() < digits + (text[0] == '-' ? 1 : 0)) text += static_cast<char>('0' + random() % 10);
    ASSERT_EQ(int64LiteralValue(text), fittingValue(text)) << text;
  }
}

}  // namespace
