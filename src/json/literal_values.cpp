#include "json/literal_values.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "platform/errors.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t digitRunEnd(std::string_view text, std::size_t pos) {
  while (pos < text.size() && isDigit(text[pos])) ++pos;
  return pos;
}

// A midpoint between two doubles has at most 768 significant digits (a double
// itself at most 767), so that many decide every rounding; beyond them only
// whether anything nonzero follows matters, which one sticky digit keeps.
constexpr std::size_t keptDigits = 800;

std::string roundingDigits(std::string_view integerPart, std::string_view fraction) {
  std::string digits;
  digits.reserve(std::min(integerPart.size() + fraction.size(), keptDigits + 1));
  bool dropped = false;
  for (std::string_view part : {integerPart, fraction}) {
    for (char c : part) {
      if (digits.size() < keptDigits) {
        digits.push_back(c);
      } else if (c != '0') {
        dropped = true;
        break;
      }
    }
  }
  if (dropped) digits.push_back('1');
  return digits;
}

locale_t cLocale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

}  // namespace

mpz_class intLiteralValue(std::string_view text) {
  bool negative = !text.empty() && text.front() == '-';
  mpz_class value(std::string(text.substr(negative ? 1 : 0)), 10);
  if (negative) value = -value;
  return value;
}

std::optional<std::int64_t> int64LiteralValue(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  std::int64_t value = 0;
  // Built towards the sign, so that the most negative value needs no larger type.
  for (char c : text.substr(negative ? 1 : 0)) {
    const int digit = c - '0';
    if (__builtin_mul_overflow(value, 10, &value)) return std::nullopt;
    if (negative ? __builtin_sub_overflow(value, digit, &value) : __builtin_add_overflow(value, digit, &value)) {
      return std::nullopt;
    }
  }
  return value;
}

double realLiteralValue(std::string_view text) {
  // A short literal with an exponent of a few digits cannot leave the exponent range,
  // and from_chars rounds correctly like strtod; out of the double range, its result
  // is no value, so the canonical rule gives the infinity or zero.
  constexpr std::size_t shortText = 64;
  const std::size_t exponentAt = text.find_first_of("eE");
  const bool fewExponentDigits = exponentAt == std::string_view::npos || text.size() - exponentAt <= 5;
  if (text.size() <= shortText && fewExponentDigits) {
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc{} && result.ptr == text.data() + text.size()) return value;
  }
  return canonicalRealLiteralValue(text);
}

double canonicalRealLiteralValue(std::string_view text) {
  bool negative = !text.empty() && text.front() == '-';
  std::size_t pos = negative ? 1 : 0;
  std::size_t integerEnd = digitRunEnd(text, pos);
  std::string_view integerPart = text.substr(pos, integerEnd - pos);
  pos = integerEnd;
  std::string_view fraction;
  if (pos < text.size() && text[pos] == '.') {
    std::size_t fractionEnd = digitRunEnd(text, pos + 1);
    fraction = text.substr(pos + 1, fractionEnd - pos - 1);
    pos = fractionEnd;
  }
  bool exponentNegative = false;
  bool exponentTooBig = false;
  std::int32_t exponentMagnitude = 0;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) exponentNegative = text[pos++] == '-';
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
      if (exponentTooBig) continue;
      exponentTooBig = __builtin_mul_overflow(exponentMagnitude, 10, &exponentMagnitude) ||
                       __builtin_add_overflow(exponentMagnitude, text[pos] - '0', &exponentMagnitude);
    }
  }

  const double zero = negative ? -0.0 : 0.0;
  const double infinity = negative ? -std::numeric_limits<double>::infinity()
                                   : std::numeric_limits<double>::infinity();
  std::size_t leadingZeros = 0;
  if (integerPart == "0") {
    while (leadingZeros < fraction.size() && fraction[leadingZeros] == '0') ++leadingZeros;
    if (leadingZeros == fraction.size()) return zero;
    integerPart = {};
    fraction.remove_prefix(leadingZeros);
  }
  if (exponentTooBig) return exponentNegative ? zero : infinity;

  // The value is 0.d1d2...dk times 10 to the decimalExponent.
  std::int64_t exponent = exponentNegative ? -std::int64_t{exponentMagnitude} : exponentMagnitude;
  std::int64_t decimalExponent = exponent + static_cast<std::int64_t>(integerPart.size()) -
                                 static_cast<std::int64_t>(leadingZeros);
  constexpr std::int64_t exponentLimit = std::numeric_limits<std::int32_t>::max();
  if (decimalExponent > exponentLimit || decimalExponent < -exponentLimit) raise(ErrorKind::Overflow);

  // Far outside the double range every rounding direction gives what the clamped
  // exponent gives, and the text stays short.
  constexpr std::int64_t clampLimit = 400;
  decimalExponent = std::clamp(decimalExponent, -clampLimit, clampLimit);
  std::string canonical = negative ? "-0." : "0.";
  canonical += roundingDigits(integerPart, fraction);
  canonical += 'e';
  canonical += std::to_string(decimalExponent);
  // Underflow and overflow set ERANGE but still give the correctly rounded result.
  return strtod_l(canonical.c_str(), nullptr, cLocale());
}

std::string encodeUtf8(char32_t code) {
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  if (code < 0x800) {
    return {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
  }
  return {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
          static_cast<char>(0x80 | (code & 0x3F))};
}
