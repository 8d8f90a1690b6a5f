#pragma once
// Integer text and errno names, shared by every message the program writes.
#include <cstdint>
#include <string>
#include <string_view>

/// Decimal text with "~" for a minus sign ("~5"), right at INT64_MIN.
std::string intText(std::int64_t value);

/// strerror's text for an errno value ("Unknown error" when it has none).
std::string errnoText(int errorNumber);

/// The lower-case POSIX name of an errno value ("again" for 11), "<UNKNOWN>" when none.
std::string_view errnoName(int errorNumber);
