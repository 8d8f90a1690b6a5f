#include "net/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/constants.h"
#include "platform/text.h"

namespace {

// The largest finite double has 309 integer digits.
constexpr int maxIntegerDigits = std::numeric_limits<double>::max_exponent10 + 1;
// Fractions up to this many digits take the exact path.
constexpr int maxShortDigits = 3;
constexpr std::uint64_t powersOfTen[maxShortDigits + 1] = {1, 10, 100, 1000};
// The biased exponent of [2^52, 2^53): the magnitudes up to it are m × 2^-shift, shift ≥ 0.
constexpr int lastExactExponent = 1075;

// |value| × 10^digits rounded to an integer, ties to even: |value| is m × 2^-shift with
// m < 2^53, so m × 10^digits < 2^63 fits and the bits shifted out decide the rounding.
// The sign bit is masked off with the exponent read, so any bit pattern is safe.
bool scaledExactly(double value, int digits, std::uint64_t& scaled) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (digits < 0 || digits > maxShortDigits || biased > lastExactExponent) return false;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int shift = biased == 0 ? 1074 : lastExactExponent - biased;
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

// The exact path; in this file so the message forms get it with their decimals fixed.
std::size_t fixedDigits(double value, int digits, char* out) {
  std::uint64_t scaled = 0;
  if (!scaledExactly(value, digits, scaled)) return 0;
  char text[exactFixedRoom];
  std::size_t start = exactFixedRoom;
  for (int i = 0; i < digits; ++i) {
    text[--start] = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  }
  if (digits > 0) text[--start] = '.';
  do {
    text[--start] = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  } while (scaled != 0);
  const std::size_t length = exactFixedRoom - start;
  std::memcpy(out, text + start, length);
  return length;
}

// Room for any form: the mark, the integer digits, the point and the decimals.
constexpr std::size_t numberRoom(int digits) {
  return static_cast<std::size_t>(1 + maxIntegerDigits + 1 + digits);
}

std::size_t put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return text.size();
}

// The one writer of every real: "nan" whatever its sign bit, `minus` before a value below
// zero (so none on a negative zero), "inf", else the digits of the magnitude. `out` holds
// numberRoom(digits) bytes.
std::size_t writeNumber(double value, int digits, char minus, char* out) {
  if (std::isnan(value)) return put(out, "nan");
  std::size_t length = 0;
  if (value < 0.0) out[length++] = minus;
  if (std::isinf(value)) return length + put(out + length, "inf");
  char* magnitude = out + length;
  const std::size_t exact = fixedDigits(value, digits, magnitude);
  if (exact != 0) return length + exact;
  // libstdc++'s to_chars converts the exact binary value, rounding ties to even, as the
  // exact path does at a fraction of its cost.
  const auto result = std::to_chars(magnitude, out + numberRoom(digits), std::fabs(value),
                                    std::chars_format::fixed, digits);
  return static_cast<std::size_t>(result.ptr - out);
}

}  // namespace

std::size_t exactFixedText(double value, int digits, std::span<char, exactFixedRoom> out) {
  return fixedDigits(value, digits, out.data());
}

std::string formatReal(double value, int digits) {
  digits = std::max(digits, 0);
  std::string text(numberRoom(digits), '\0');
  text.resize(writeNumber(value, digits, '~', text.data()));
  return text;
}

std::string millisText(SimTime time) { return intText(time / milliseconds(1)); }

// The message forms need no string of their own: the text goes straight to the buffer.
void writeReal(SendBuffer& buffer, double value) {
  char text[numberRoom(realDecimals) + 1];
  std::size_t length = writeNumber(value, realDecimals, '-', text);
  text[length++] = ' ';
  appendString(buffer, std::string_view(text, length));
}

void writeAngle(SendBuffer& buffer, double value) {
  char text[numberRoom(angleDecimals)];
  appendString(buffer, std::string_view(text, writeNumber(value, angleDecimals, '-', text)));
}

void writeMillis(SendBuffer& buffer, SimTime time) { appendString(buffer, millisText(time)); }
