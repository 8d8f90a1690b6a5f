/*
 * Checks two parsers through tables of input and expected ending: one reads a number from the
 * start of a text, the other turns the program's words into options. endOf reduces each call to
 * one of four endings, so returned values and thrown errors fit in the same table. The values
 * themselves are compared only in rows that expect one.
 */
#include "startup/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace {

// What a parse ends with: a number/options, no number/usage, or an error kind.
enum class End { Value, Nothing, Option, Overflow };

// Takes the call as a lambda so that an exception is thrown inside this try. The result is tested
// for presence, not for being non-zero, so port 0 still ends as Value. An Error of another kind is
// thrown on and fails the test.
template <typename F>
End endOf(F parse) {
  try {
    return parse() ? End::Value : End::Nothing;
  } catch (const Error& e) {
    if (e.kind() == ErrorKind::Option) return End::Option;
    if (e.kind() == ErrorKind::Overflow) return End::Overflow;
    throw;
  }
}

TEST(ParseInteger, ReadsTheLeadingNumber) {
  // The sign is '+', '-' or '~', and a digit must follow it directly. The range is lopsided:
  // 2147483648 overflows, but with a minus sign it is the lowest value and fits. The value
  // decides, not the number of digits, so a long run of leading zeros passes.
  struct Case {
    const char* description;
    std::string text;
    End end;
    std::int32_t value;
  } cases[] = {
      {"plain", "9000", End::Value, 9000},
      {"leading zeros", "007", End::Value, 7},
      {"every blank byte first", " \t\n\v\f\r42", End::Value, 42},
      {"plus sign", "+5", End::Value, 5},
      {"minus sign", "-5", End::Value, -5},
      {"tilde sign", "~5", End::Value, -5},
      {"trailing letters ignored", "12ab", End::Value, 12},
      {"blank then more digits ignored", "12 34", End::Value, 12},
      {"largest", "2147483647", End::Value, 2147483647},
      {"lowest", "-2147483648", End::Value, -2147483647 - 1},
      {"lowest with tilde", "~2147483648", End::Value, -2147483647 - 1},
      {"empty", "", End::Nothing, 0},
      {"only blanks", "  ", End::Nothing, 0},
      {"letters", "abc", End::Nothing, 0},
      {"lone sign", "-", End::Nothing, 0},
      {"sign then blank", "+ 5", End::Nothing, 0},
      {"two signs", "--5", End::Nothing, 0},
      {"one past the largest", "2147483648", End::Overflow, 0},
      {"one below the lowest", "-2147483649", End::Overflow, 0},
      {"overflow before trailing bytes", "99999999999x", End::Overflow, 0},
      {"many leading zeros still fit", "0000000000000000001", End::Value, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(endOf([&] { return parseInteger(c.text); }), c.end) << c.description;
    if (c.end != End::Value) continue;
    EXPECT_EQ(parseInteger(c.text), c.value) << c.description;
  }
}

TEST(ParseCommandLine, TakesWordsLeftToRight) {
  // "-p" counts as an option only when a word follows it, so a final "-p" is the map file, whereas
  // a final "-v" is still an option and leaves no file. Each port is parsed as its pair is
  // reached: "-p abc" fails with Option even though the file is missing too. A later pair
  // overwrites an earlier one, and exactly one word must remain for the file.
  struct Case {
    const char* description;
    std::vector<std::string> words;
    End end;
    CommandLineOptions options;
  } cases[] = {
      {"map file only", {"m.json"}, End::Value, {17676, false, "m.json"}},
      {"port and window", {"-p", "9000", "-v", "m"}, End::Value, {9000, true, "m"}},
      {"window then port", {"-v", "-p", "9000", "m"}, End::Value, {9000, true, "m"}},
      {"last port wins", {"-p", "1", "-p", "2", "m"}, End::Value, {2, false, "m"}},
      {"window twice", {"-v", "-v", "m"}, End::Value, {17676, true, "m"}},
      {"final -p is a file", {"-p"}, End::Value, {17676, false, "-p"}},
      {"window then final -p", {"-v", "-p"}, End::Value, {17676, true, "-p"}},
      {"dash word alone is a file", {"-x"}, End::Value, {17676, false, "-x"}},
      {"port value taken as typed", {"-p", "0", "m"}, End::Value, {0, false, "m"}},
      {"negative port kept", {"-p", "-1", "m"}, End::Value, {-1, false, "m"}},
      {"large port kept", {"-p", "70000", "m"}, End::Value, {70000, false, "m"}},
      {"no words", {}, End::Nothing, {}},
      {"window last", {"-v"}, End::Nothing, {}},
      {"window last after a port", {"-p", "9000", "-v"}, End::Nothing, {}},
      {"port pair last", {"-p", "9000"}, End::Nothing, {}},
      {"word after the file", {"m", "x"}, End::Nothing, {}},
      {"unknown option before the file", {"-x", "m"}, End::Nothing, {}},
      {"upper-case option", {"-P", "9000", "m"}, End::Nothing, {}},
      {"not a number", {"-p", "abc", "m"}, End::Option, {}},
      {"not a number, nothing after", {"-p", "abc"}, End::Option, {}},
      {"-v taken as the value", {"-p", "-v", "m"}, End::Option, {}},
      {"empty value", {"-p", "", "m"}, End::Option, {}},
      {"too large, nothing after", {"-p", "12345678901"}, End::Overflow, {}},
      {"too large", {"-p", "12345678901", "m"}, End::Overflow, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(endOf([&] { return parseCommandLine(c.words); }), c.end) << c.description;
    if (c.end != End::Value) continue;
    const std::optional<CommandLineOptions> options = parseCommandLine(c.words);
    EXPECT_EQ(options->port, c.options.port) << c.description;
    EXPECT_EQ(options->windowMode, c.options.windowMode) << c.description;
    EXPECT_EQ(options->mapFile, c.options.mapFile) << c.description;
  }
}

}  // namespace
