#pragma once
// The values of the map file's number literals and \u escapes.
#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// The exact value of an integer literal: an optional "-", then digits.
mpz_class intLiteralValue(std::string_view text);

/// The same value when it fits 64 bits, nothing otherwise.
std::optional<std::int64_t> int64LiteralValue(std::string_view text);

/// The correctly rounded double of a real literal (int part, then fraction and/or
/// exponent); Overflow when its decimal exponent leaves -2147483647..2147483647.
double realLiteralValue(std::string_view text);

/// The same through a canonical text of at most 800 digits and strtod: slower, and
/// the rule the usual case's short cut is checked against.
double canonicalRealLiteralValue(std::string_view text);

/// A code point of 0..0xFFFF as one to three bytes; surrogates take the three-byte form.
std::string encodeUtf8(char32_t code);
