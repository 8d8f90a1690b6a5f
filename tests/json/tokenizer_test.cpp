/*
 * Checks the tokenizer by turning each token into a short text and comparing whole inputs with the
 * expected list. tokensOf puts the input in a file, reads tokens until Eof and joins their
 * descriptions; an error leaves it as an exception, so the failure table sees the error and none
 * of the tokens before it. The tables fix which faults are passed over in silence, such as broken
 * keywords and unclosed comments or strings, and which raise an error, such as bad escapes and
 * undecodable bytes. The remaining tests cover repeated Eof, peeking and look-ahead.
 */
#include "json/tokenizer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <string>

#include "input_file.h"

namespace {

// Puts a blank before each byte, so that an empty string token is described as plain STRING and
// one holding a as STRING 61.
std::string hexBytes(std::string_view bytes) {
  std::string out;
  // The unsigned type matters: a negative char would be widened to int and print as FFFFFFC3,
  // which the four-byte buffer would cut short.
  for (unsigned char byte : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", byte);
    out += hex;
  }
  return out;
}

std::string describe(const JsonToken& token) {
  // There is no default, so a compiler that checks enum switches can point out a kind added later;
  // the final return serves a value outside the cases.
  switch (token.kind) {
    case TokenKind::LBrace: return "{";
    case TokenKind::RBrace: return "}";
    case TokenKind::LBracket: return "[";
    case TokenKind::RBracket: return "]";
    case TokenKind::Colon: return ":";
    case TokenKind::Comma: return ",";
    case TokenKind::True: return "TRUE";
    case TokenKind::False: return "FALSE";
    case TokenKind::Null: return "NULL";
    case TokenKind::Int:
      // A present bigIntValue takes precedence over intValue, and both print as plain decimal
      // digits, so the expected text does not show which one was used.
      return "INT " + (token.bigIntValue ? token.bigIntValue->get_str() : std::to_string(token.intValue));
    case TokenKind::Real: {
      char text[32];
      // to_chars gives the shortest digits that read back as the same double, and 32 characters
      // are enough for them. It writes no terminating zero, so result.ptr marks the end.
      auto result = std::to_chars(text, text + sizeof text, token.realValue);
      return "REAL " + std::string(text, result.ptr);
    }
    case TokenKind::String: return "STRING" + hexBytes(token.text);
    case TokenKind::Eof: return "EOF";
  }
  return "?";
}

// Every token up to the end of the input, EOF left out.
std::string tokensOf(std::string_view input) {
  // Declared before the tokenizer, the file is destroyed after it and so outlives the reads
  // through its descriptor.
  InputFile file(input);
  Tokenizer tokens(file.fd());
  std::string out;
  for (JsonToken token = tokens.nextToken(); token.kind != TokenKind::Eof; token = tokens.nextToken()) {
    if (!out.empty()) out += ", ";
    out += describe(token);
  }
  return out;
}

struct TokenCase {
  const char* description;
  // A std::string, so that an input can hold zero bytes. Such a row needs the s suffix, because a
  // plain literal would be cut at its first zero.
  std::string input;
  const char* tokens;
};

using namespace std::string_literals;

const TokenCase tokenCases[] = {
    {"empty input", "", ""},
    {"layout only", " \t\r\n \n", ""},
    {"characters that begin no token", "\v\f\0\x7F.+=#*\\ABCxyz"s, ""},
    {"no-break space and byte-order mark", "\xC2\xA0\xEF\xBB\xBF 1", "INT 1"},
    {"two-byte character skipped", "\xC3\xA9", ""},
    {"punctuation", "{}[]:,", "{, }, [, ], :, ,"},
    {"unquoted text vanishes", "size = 5;", "INT 5"},
    {"single quotes vanish", "'size': 5", ":, INT 5"},

    {"empty comment", "/**/", ""},
    {"comment with text", "/* x */ 1", "INT 1"},
    {"stars before the closing slash", "/****/ 2", "INT 2"},
    {"comments do not nest", "/* a /* b */ 1 */", "INT 1"},
    {"opening star does not close", "/*/ 2 */ 3", "INT 3"},
    {"slash then star after a comment opens another", "/* a */*/* b */ 4", "INT 4"},
    {"two slashes are skipped", "// 7", "INT 7"},
    {"line comment text is input", "// see: true", ":, TRUE"},
    {"unterminated comment skips its slash", "/* {", "{"},
    {"unterminated comment text is tokenized", "/*[1]", "[, INT 1, ]"},
    {"lone unterminated opening", "/*/", ""},
    {"slash at the end", "/", ""},

    {"keyword then digit", "true1", "TRUE, INT 1"},
    {"keyword then letters", "nullable", "NULL"},
    {"keyword then x", "truex", "TRUE"},
    {"doubled first letter", "ttrue", "TRUE"},
    {"broken keyword before a keyword", "trutrue", "TRUE"},
    {"keyword cut by the end", "tru", ""},
    {"keyword broken off", "trux", ""},
    {"capital letter", "True tRue", ""},
    {"broken null then digit", "nul1", "INT 1"},
    {"keyword in quotes is a string", "'true'", "TRUE"},
    {"f then null", "fnull", "NULL"},
    {"broken false then true", "fals true", "TRUE"},
    {"broken false then e", "fals e", ""},
    {"keywords back to back", "nullnull falsetrue", "NULL, NULL, FALSE, TRUE"},

    {"zero", "0", "INT 0"},
    {"minus zero", "-0", "INT 0"},
    {"leading zeros split", "007", "INT 0, INT 0, INT 7"},
    {"minus leading zero", "-01", "INT 0, INT 1"},
    {"minus between digits", "1-2", "INT 1, INT -2"},
    {"double minus", "--5", "INT -5"},
    {"minus then blank", "- 5", "INT 5"},
    {"plus and point begin nothing", "+5 .5", "INT 5, INT 5"},
    {"lone minus", "-", ""},
    {"minus then letter", "-x", ""},
    {"point without digit", "1.", "INT 1"},
    {"point before exponent", "1.e5", "INT 1, INT 5"},
    {"point then minus", "1.-5", "INT 1, INT -5"},
    {"exponent without digits", "2e 3e+ 4e+x", "INT 2, INT 3, INT 4"},
    {"exponent double sign", "1e--5", "INT 1, INT -5"},
    {"exponent alone", "1e5", "REAL 1e+05"},
    {"exponent with sign and zeros", "1E+05", "REAL 1e+05"},
    {"fraction and exponent", "-0.5e-3", "REAL -5e-04"},
    {"trailing fraction zero", "2.50", "REAL 2.5"},
    {"fraction then bare exponent", "1.5e 1.5e-", "REAL 1.5, REAL 1.5"},
    {"second point", "1.2.3", "REAL 1.2, INT 3"},
    {"point after exponent", "1e5.5", "REAL 1e+05, INT 5"},
    {"letters after digits", "12abc", "INT 12"},
    {"hex is not a number", "0x1F", "INT 0, INT 1"},
    {"number then keyword", "1true", "INT 1, TRUE"},
    {"number then string", "7\"a\"", "INT 7, STRING 61"},
    {"number then punctuation", "3,3]3}3:", "INT 3, ,, INT 3, ], INT 3, }, INT 3, :"},
    {"huge exponent", "1e400", "REAL inf"},
    {"23 digits", "12345678901234567890123", "INT 12345678901234567890123"},
    {"64-bit bounds", "9223372036854775807 -9223372036854775808",
     "INT 9223372036854775807, INT -9223372036854775808"},
    {"beyond 64 bits", "9223372036854775808 -9223372036854775809 18446744073709551616",
     "INT 9223372036854775808, INT -9223372036854775809, INT 18446744073709551616"},
    {"32-bit bounds", "2147483647 2147483648 -2147483648 -2147483649",
     "INT 2147483647, INT 2147483648, INT -2147483648, INT -2147483649"},
    {"overlong digit is a digit by its code point", "1\xC0\xB5", "INT 15"},

    {"empty string", "\"\"", "STRING"},
    {"escaped quote", "\"a\\\"b\"", "STRING 61 22 62"},
    {"escaped backslash", "\"a\\\\b\"", "STRING 61 5C 62"},
    {"one-byte escapes", "\"\\/\\b\\f\\n\\r\\t\"", "STRING 2F 08 0C 0A 0D 09"},
    {"two backslashes then the closing quote", "\"\\\\\" 1", "STRING 5C, INT 1"},
    {"u escape", "\"\\u0041\"", "STRING 41"},
    {"u escape, both cases", "\"\\u00e9\\u00E9\"", "STRING C3 A9 C3 A9"},
    {"u escape bounds", "\"\\u007F\\u0080\\u07FF\\u0800\"", "STRING 7F C2 80 DF BF E0 A0 80"},
    {"u escape euro and FFFF", "\"\\u20ac\\uFFFF\"", "STRING E2 82 AC EF BF BF"},
    {"u escape zero", "\"\\u0000\"", "STRING 00"},
    {"surrogates are not paired", "\"\\uD83D\\uDE00\"", "STRING ED A0 BD ED B8 80"},
    {"lone surrogates", "\"\\uD800\\uDFFF\"", "STRING ED A0 80 ED BF BF"},
    {"fifth hex digit is text", "\"\\u00411\"", "STRING 41 31"},
    {"escaped quote does not close", "\"\\u0022a\"", "STRING 22 61"},
    {"escaped backslash begins no escape", "\"\\u005cn\"", "STRING 5C 6E"},
    {"raw control bytes", "\"a\tb\nc\0d\""s, "STRING 61 09 62 0A 63 00 64"},
    {"non-ASCII text", "\"\xC3\xA9\"", "STRING C3 A9"},
    {"three-byte character led by E0", "\"\xE0\xA4\x85\"", "STRING E0 A4 85"},
    {"pieces joined in order", "\"A\\nB\"", "STRING 41 0A 42"},
    {"tokens are text inside a string", "\"{1,true}/**/\"", "STRING 7B 31 2C 74 72 75 65 7D 2F 2A 2A 2F"},
    {"unterminated string", "\"ab", ""},
    {"lone quote", "\"", ""},
};

TEST(Tokenizer, TokensOfInputs) {
  for (const TokenCase& row : tokenCases) {
    std::string tokens;
    // A row that throws is reported and leaves tokens empty, and the loop goes on to the remaining
    // rows.
    EXPECT_NO_THROW(tokens = tokensOf(row.input)) << row.description;
    EXPECT_EQ(tokens, row.tokens) << row.description;
  }
}

struct FailureCase {
  const char* description;
  std::string input;
  // Compared as whole text, so a Fail row pins its message too.
  const char* error;
};

// The outcome when a backslash inside a string is not followed by a valid escape, even at the end
// of the input. An unclosed string without such a backslash is dropped in silence instead.
const char* const stuck = "Fail: lexer reached a stuck state";

// Decoding comes before the token rules: a byte 80 among the hex digits gives Incomplete, while an
// x there gives the stuck state. Characters of four bytes count as undecodable, even well-formed
// ones such as F0 9F 98 80. A number looks one character ahead, so 1 followed by FF fails instead
// of giving INT 1. The exponent limit applies after scaling: 10e2147483646 equals 1e2147483647 and
// fails like it.
const FailureCase failureCases[] = {
    {"u escape cut by a quote", "\"\\u12\"", stuck},
    {"u escape cut by the end", "\"\\u", stuck},
    {"u escape with three digits at the end", "\"\\u123", stuck},
    {"non-hex digit", "\"\\u00x4\"", stuck},
    {"space among the digits", "\"\\u0 41\"", stuck},
    {"unknown escape letter", "\"\\x\"", stuck},
    {"upper-case escapes", "\"\\U0041\"", stuck},
    {"upper-case B", "\"\\B\"", stuck},
    {"digit escape", "\"\\0\"", stuck},
    {"apostrophe escape", "\"\\'\"", stuck},
    {"non-ASCII escape", "\"\\\xC3\xA9\"", stuck},
    {"backslash at the end", "\"ab\\", stuck},

    {"lone continuation byte", "\x80", "Incomplete"},
    {"two-byte lead before a blank", "\xC3 ", "Incomplete"},
    {"two-byte lead at the end", "\xC3", "Incomplete"},
    {"lead byte where a continuation byte is needed", "\xC3\xC3", "Incomplete"},
    {"three-byte character cut short", "\xE2\x82", "Incomplete"},
    {"four-byte character", "\xF0\x9F\x98\x80", "Incomplete"},
    {"four-byte character in a string", "\"\xF0\x9F\x98\x80\"", "Incomplete"},
    {"malformed escape character", "\"\\\x80\"", "Incomplete"},
    {"malformed hex digit", "\"\\u00\x80\"", "Incomplete"},
    {"look-ahead after a number", "1\xFF", "Incomplete"},
    {"inside a keyword", "tr\x80", "Incomplete"},
    {"after a closed comment", "/**/{}\xFF", "Incomplete"},
    {"after an unterminated comment", "/*{}\xFF", "Incomplete"},

    {"exponent beyond the 32-bit range", "1e2147483647", "Overflow"},
    {"scaled exponent beyond the range", "10e2147483646", "Overflow"},
    {"scaled exponent below the range", "0.01e-2147483647", "Overflow"},
};

TEST(Tokenizer, FailuresByName) {
  for (const FailureCase& row : failureCases) {
    EXPECT_EQ(errorOf([&] { tokensOf(row.input); }), row.error) << row.description;
  }
}

TEST(Tokenizer, EndOfInputRepeats) {
  // The third input holds an unclosed string: it yields Eof at once, and the second call must
  // neither fail nor bring back the text.
  for (std::string_view input : {"", " /* */", "\"ab"}) {
    InputFile file(input);
    Tokenizer tokens(file.fd());
    EXPECT_EQ(tokens.nextToken().kind, TokenKind::Eof) << input;
    EXPECT_EQ(tokens.nextToken().kind, TokenKind::Eof) << input;
  }
}

TEST(Tokenizer, PeekReturnsTheSameTokenOnce) {
  InputFile file("[ 12 ]");
  Tokenizer tokens(file.fd());
  EXPECT_EQ(tokens.nextToken().kind, TokenKind::LBracket);
  // Peeking twice would expose a peek that reads on; the bracket after nextToken shows that the
  // held token is then given up and not returned again.
  EXPECT_EQ(describe(tokens.peekToken()), "INT 12");
  EXPECT_EQ(describe(tokens.peekToken()), "INT 12");
  EXPECT_EQ(describe(tokens.nextToken()), "INT 12");
  EXPECT_EQ(tokens.nextToken().kind, TokenKind::RBracket);
}

TEST(Tokenizer, PunctuationReadsNothingBeyondItself) {
  // "}" ends its token without look-ahead, so the bad byte after it is never decoded.
  InputFile file("{}\xFF");
  Tokenizer tokens(file.fd());
  // No third call is made, because it would have to decode the byte FF. For the same reason
  // tokensOf, which reads up to Eof, does not suit this test.
  EXPECT_EQ(tokens.nextToken().kind, TokenKind::LBrace);
  EXPECT_EQ(tokens.nextToken().kind, TokenKind::RBrace);
}

TEST(Tokenizer, ManyCommentsAfterBadBytesStillFail) {
  // The look-ahead is settled once, but every comment still answers for the rest.
  std::string input;
  // A hundred closed comments stand before the bad byte, and its error must still reach the caller
  // after all of them.
  for (int i = 0; i < 100; ++i) input += "/* c */ 1 ";
  input += "\xFF";
  EXPECT_EQ(errorOf([&] { tokensOf(input); }), "Incomplete");
  std::string unterminated;
  // None of these openings is ever closed, so each loses its slash, the star and the blank begin
  // no token, and only the 7 remains.
  for (int i = 0; i < 100; ++i) unterminated += "/* ";
  EXPECT_EQ(tokensOf(unterminated + "7"), "INT 7");
}

}  // namespace
