#pragma once
// The command line: "server [-v] [-p port] file".
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::int32_t defaultPort = 17676;
inline constexpr std::string_view usageText = "usage: server [-v] [-p port] file\n";

struct CommandLineOptions {
  std::int32_t port = defaultPort;
  bool windowMode = false;
  std::string mapFile;
};

/// Leading white space, an optional "+", "-" or "~", then decimal digits up to the first
/// other byte. No number: nullopt. Overflow as soon as the digits leave the int32 range.
std::optional<std::int32_t> parseInteger(std::string_view text);

/// The words after the program name. nullopt means the usage text; Option when a "-p"
/// value has no number, Overflow when it does not fit 32 bits.
std::optional<CommandLineOptions> parseCommandLine(std::span<const std::string> words);
