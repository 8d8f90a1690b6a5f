#include "net/number_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/constants.h"
#include "platform/text.h"

namespace {

// The largest finite double has 309 integer digits; room for them, the point and the fraction.
constexpr int maxIntegerDigits = std::numeric_limits<double>::max_exponent10 + 1;
// Fractions up to this many digits take the integer path below.
constexpr int maxShortDigits = 3;
constexpr std::uint64_t powersOfTen[maxShortDigits + 1] = {1, 10, 100, 1000};

// magnitude × 10^digits rounded to an integer, ties to even, exactly: the magnitude is
// m × 2^-k with m < 2^53, so m × 10^digits fits 64 bits and the bits shifted out decide
// the rounding. Only for magnitudes below 2^53 and short fractions; false otherwise.
bool scaledExactly(double magnitude, int digits, std::uint64_t& scaled) {
  if (digits > maxShortDigits || !(magnitude < 0x1p53)) return false;
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto biased = static_cast<int>(bits >> 52);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int shift = biased == 0 ? 1074 : 1075 - biased;  // magnitude = m × 2^-shift, shift ≥ 0
  const std::uint64_t x = m * powersOfTen[digits];
  if (shift == 0) {
    scaled = x;
    return true;
  }
  if (shift >= 64) {  // x < 2^63 ≤ half of 2^shift: rounds to zero
    scaled = 0;
    return true;
  }
  const std::uint64_t rest = x & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  scaled = x >> shift;
  if (rest > half || (rest == half && (scaled & 1) != 0)) ++scaled;
  return true;
}

// Fixed text of a finite magnitude ≥ 0 into `out`; returns its length. libstdc++'s
// to_chars converts the exact binary value, rounding ties to even, as the integer
// path does at a fraction of its cost.
std::size_t writeFixed(double magnitude, int digits, char* out, std::size_t room) {
  std::uint64_t scaled = 0;
  if (!scaledExactly(magnitude, digits, scaled)) {
    const auto result = std::to_chars(out, out + room, magnitude, std::chars_format::fixed, digits);
    return static_cast<std::size_t>(result.ptr - out);
  }
  char reversed[24];
  std::size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  } while (scaled != 0);
  while (count < static_cast<std::size_t>(digits) + 1) reversed[count++] = '0';
  std::size_t length = 0;
  while (count > 0) {
    out[length++] = reversed[--count];
    if (count == static_cast<std::size_t>(digits) && count != 0) out[length++] = '.';
  }
  return length;
}

constexpr std::size_t fixedRoom(int digits) {
  return static_cast<std::size_t>(maxIntegerDigits + 2 + digits);
}

std::string fixedText(double magnitude, int digits) {
  std::string text(fixedRoom(digits), '\0');
  text.resize(writeFixed(magnitude, digits, text.data(), text.size()));
  return text;
}

// The message forms need no string of their own: the text goes straight to the buffer.
void writeMagnitude(SendBuffer& buffer, double magnitude, int digits) {
  if (std::isnan(magnitude)) {
    appendString(buffer, "nan");
    return;
  }
  if (std::isinf(magnitude)) {
    appendString(buffer, "inf");
    return;
  }
  if (digits > maxShortDigits) {
    appendString(buffer, formatReal(magnitude, digits));
    return;
  }
  char text[fixedRoom(maxShortDigits)];
  appendString(buffer, std::string_view(text, writeFixed(std::fabs(magnitude), digits, text, sizeof text)));
}

void writeSigned(SendBuffer& buffer, double value, int digits) {
  if (value < 0.0) {
    appendByte(buffer, '-');
    writeMagnitude(buffer, -value, digits);
    return;
  }
  writeMagnitude(buffer, value, digits);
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
