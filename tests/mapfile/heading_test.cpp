/*
 * Checks the folding of a heading in degrees into the range from -180 to 180, and the direction
 * vector of a heading. Expected values come from a table, which includes headings too large to
 * step through, and from a plain loop that adds or subtracts whole turns.
 */
#include "mapfile/heading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// The defining loop, usable where the number of turns is small.
double loopNormalise(double h) {
  // Both comparisons are strict, so -180 and 180 stay as they are. NaN fails both and returns at
  // once, but infinity or 1e20 would loop for ever, since taking 360 from them changes nothing.
  for (;;) {
    if (h < -180.0) {
      h += 360.0;
    } else if (h > 180.0) {
      h -= 360.0;
    } else {
      return h;
    }
  }
}

void expectSameDouble(double expected, double actual, const char* what) {
  // NaN equals nothing, itself included, so it must not reach EXPECT_EQ. The sign check at the end
  // is needed because 0.0 == -0.0 holds.
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what;
    return;
  }
  EXPECT_EQ(expected, actual) << what;
  EXPECT_EQ(std::signbit(expected), std::signbit(actual)) << what << ": sign of zero";
}

TEST(NormaliseHeading, Table) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double heading;
    double expected;
  };
  // 540 less one turn is 180, which is already inside, so the result is not -180. For -1e300
  // std::fmod alone would give -0.0, where the table asks for a positive zero.
  const Case cases[] = {
      {"inside stays", 45.5, 45.5},
      {"upper end stays", 180.0, 180.0},
      {"lower end stays", -180.0, -180.0},
      {"negative zero stays", -0.0, -0.0},
      {"190", 190.0, -170.0},
      {"-190", -190.0, 170.0},
      {"360 is a positive zero", 360.0, 0.0},
      {"-360 is a positive zero", -360.0, 0.0},
      {"540 stops at the upper end", 540.0, 180.0},
      {"-540 stops at the lower end", -540.0, -180.0},
      {"900", 900.0, 180.0},
      {"-900", -900.0, -180.0},
      {"just above 180", std::nextafter(180.0, 1000.0), std::nextafter(180.0, 1000.0) - 360.0},
      {"1e20, exactly 280 past whole turns", 1e20, -80.0},
      {"-1e20", -1e20, 80.0},
      {"1e300 is whole turns", 1e300, 0.0},
      {"-1e300 is whole turns, positive zero", -1e300, 0.0},
      {"2^53 (the double of the integer 2^53 + 1)", 9007199254740992.0, 32.0},
      {"largest double", std::numeric_limits<double>::max(), 128.0},
      {"NaN stays NaN", nan, nan},
      {"infinity has no direction", inf, nan},
      {"minus infinity has no direction", -inf, nan},
  };
  for (const Case& c : cases) expectSameDouble(c.expected, normaliseHeading(c.heading), c.what);
}

TEST(NormaliseHeading, AgreesWithTheLoopWhereTheLoopEnds) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> spread(-1e6, 1e6);
  for (int i = 0; i < 2000; ++i) {
    const double h = spread(random);
    // At this size each step of 360 is exact in a double, so the results must be equal without a
    // tolerance.
    ASSERT_EQ(loopNormalise(h), normaliseHeading(h)) << h;
  }
  // Multiples of 10 hit the ends of the range and whole turns exactly, where the sign of zero
  // matters.
  for (int whole = -3600; whole <= 3600; whole += 10) {
    const double h = whole;
    ASSERT_EQ(loopNormalise(h), normaliseHeading(h)) << h;
    ASSERT_EQ(std::signbit(loopNormalise(h)), std::signbit(normaliseHeading(h))) << h;
  }
}

TEST(HeadingVector, IsTheTurnOfTheXAxis) {
  // x is not quite zero, because pi is rounded: the cosine comes out near 6e-17.
  const Vec2 north = headingVector(90.0);
  EXPECT_EQ(1.0, north.y);
  EXPECT_GT(north.x, 0.0);
  EXPECT_LT(north.x, 1e-15);

  const Vec2 east = headingVector(0.0);
  EXPECT_EQ(1.0, east.x);
  EXPECT_EQ(0.0, east.y);

  // 0.0 * cos adds a positive zero to sin(-0.0).
  EXPECT_FALSE(std::signbit(headingVector(-0.0).y));

  const Vec2 back = headingVector(540.0);
  EXPECT_NEAR(-1.0, back.x, 1e-15);
  EXPECT_NEAR(0.0, back.y, 1e-15);
  EXPECT_NE(headingVector(180.0), back);  // from 540 itself, not from its normalised 180
}

}  // namespace
