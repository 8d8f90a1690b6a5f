/*
 * Checks the text forms of integers and of system error numbers, using tables that concentrate on
 * the edges of each range.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

// A tilde stands for the minus sign. The int64 minimum has its own row because its magnitude does
// not fit in an int64, so simply negating it would overflow.
TEST(IntText, WritesDecimalWithTildeForNegatives) {
  struct Case {
    const char* description;
    std::int64_t value;
    const char* text;
  } cases[] = {
      {"zero", 0, "0"},
      {"positive", 17676, "17676"},
      {"negative", -5, "~5"},
      {"int32 minimum", std::numeric_limits<std::int32_t>::min(), "~2147483648"},
      {"int64 maximum", std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {"int64 minimum", std::numeric_limits<std::int64_t>::min(), "~9223372036854775808"},
  };
  for (const Case& c : cases) EXPECT_EQ(intText(c.value), c.text) << c.description;
}

// The numbers are those of Linux, where EAGAIN and EWOULDBLOCK share 11, and ENOTSUP and
// EOPNOTSUPP share 95. One number can thus match two rows, and the first decides. A number without
// a row gives <UNKNOWN>.
TEST(ErrnoName, NamesByFirstMatchingRow) {
  struct Case {
    const char* description;
    int number;
    const char* name;
  } cases[] = {
      {"EAGAIN, not wouldblock", 11, "again"},
      {"ENOTSUP, not opnotsupp", 95, "notsup"},
      {"first row", 13, "acces"},
      {"E2BIG", 7, "toobig"},
      {"EINTR", 4, "intr"},
      {"EINVAL", 22, "inval"},
      {"EADDRINUSE", 98, "addrinuse"},
      {"ECONNRESET", 104, "connreset"},
      {"ETIMEDOUT", 110, "timedout"},
      {"last row", 18, "xdev"},
      {"ENOTBLK has no row", 15, "<UNKNOWN>"},
      {"ESHUTDOWN has no row", 108, "<UNKNOWN>"},
      {"zero", 0, "<UNKNOWN>"},
      {"negative", -1, "<UNKNOWN>"},
      {"far out of range", 100000, "<UNKNOWN>"},
  };
  for (const Case& c : cases) EXPECT_EQ(errnoName(c.number), c.name) << c.description;
}
