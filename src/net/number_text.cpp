#include "net/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/constants.h"
#include "platform/text.h"

namespace {

// The largest finite double has 309 integer digits; room for them, the point and the fraction.
constexpr int maxIntegerDigits = std::numeric_limits<double>::max_exponent10 + 1;

std::string fixedText(double magnitude, int digits) {
  std::string text(static_cast<std::size_t>(maxIntegerDigits + 2 + digits), '\0');
  // libstdc++'s to_chars converts the exact binary value, rounding ties to even.
  const auto result = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                                    std::chars_format::fixed, digits);
  text.resize(static_cast<std::size_t>(result.ptr - text.data()));
  return text;
}

void writeSigned(SendBuffer& buffer, double value, int digits) {
  if (value < 0.0) {
    appendByte(buffer, '-');
    appendString(buffer, formatReal(-value, digits));
    return;
  }
  appendString(buffer, formatReal(value, digits));
}

}  // namespace

std::string formatReal(double value, int digits) {
  digits = std::max(digits, 0);
  if (std::isnan(value)) return "nan";
  if (value < 0.0) return "~" + formatReal(-value, digits);
  if (std::isinf(value)) return "inf";
  return fixedText(std::fabs(value), digits);  // fabs drops the sign of a negative zero
}

std::string millisText(SimTime time) { return intText(time / milliseconds(1)); }

void writeReal(SendBuffer& buffer, double value) {
  writeSigned(buffer, value, realDecimals);
  appendByte(buffer, ' ');
}

void writeAngle(SendBuffer& buffer, double value) { writeSigned(buffer, value, angleDecimals); }

void writeMillis(SendBuffer& buffer, SimTime time) { appendString(buffer, millisText(time)); }
