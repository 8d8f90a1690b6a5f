/*
 * Reads the command line word by word, options first, with the map file as the last word. For "-v
 * -p 80 map" the loop sets window mode, then the port, and returns at "map".
 */
#include "startup/command_line.h"

#include <limits>

#include "platform/errors.h"

namespace {

// The range from tab to carriage return also takes in newline, vertical tab and form feed.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::int32_t> parseInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-' || text[i] == '~')) {
    negative = text[i] != '+';
    ++i;
  }
  // A sign alone, or blanks between sign and digits, is no number.
  if (i == text.size() || !isDigit(text[i])) return std::nullopt;
  // Accumulated towards its sign so that INT32_MIN itself fits.
  std::int64_t value = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    const int digit = text[i] - '0';
    value = value * 10 + (negative ? -digit : digit);
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
    if (value > std::numeric_limits<std::int32_t>::max() ||
        value < std::numeric_limits<std::int32_t>::min()) {
      raise(ErrorKind::Overflow);
    }
  }
  return static_cast<std::int32_t>(value);
}

std::optional<CommandLineOptions> parseCommandLine(std::span<const std::string> words) {
  CommandLineOptions options;
  std::size_t next = 0;
  for (;;) {
    if (next == words.size()) return std::nullopt;
    const std::string& word = words[next++];
    const bool last = next == words.size();
    if (word == "-p") {
      // A final "-p" names the map file.
      if (last) {
        options.mapFile = word;
        return options;
      }
      // The value is parsed before looking for a file after it, so a bad port raises even where
      // the usage text would otherwise follow.
      const std::optional<std::int32_t> port = parseInteger(words[next++]);
      if (!port) raise(ErrorKind::Option);
      if (next == words.size()) return std::nullopt;
      options.port = *port;
      continue;
    }
    if (word == "-v") {
      if (last) return std::nullopt;
      options.windowMode = true;
      continue;
    }
    if (!last) return std::nullopt;
    options.mapFile = word;
    return options;
  }
}
