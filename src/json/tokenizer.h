#pragma once
// The lenient tokenizer of the map file: one token per call, read on demand.
#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "json/char_source.h"

enum class TokenKind {
  LBrace, RBrace, LBracket, RBracket, Colon, Comma, True, False, Null, Int, Real, String, Eof,
};

struct JsonToken {
  TokenKind kind = TokenKind::Eof;
  std::string text;     // String: the bytes after escape processing
  std::int64_t intValue = 0;             // Int that fits 64 bits
  std::optional<mpz_class> bigIntValue;  // every other Int
  double realValue = 0.0;  // Real
};

class Tokenizer {
 public:
  /// Reads nothing yet; the descriptor stays owned by the caller.
  explicit Tokenizer(int fd) : source_(fd) {}

  /// The next token, consumed. Failure "lexer reached a stuck state" on a bad
  /// escape, Incomplete on malformed UTF-8, Overflow on a real literal out of range.
  JsonToken nextToken();

  /// The next token, left in place: the following nextToken returns it unread.
  const JsonToken& peekToken();

  /// Ends the reading: a comment answers for the whole rest of the input, which must
  /// decode (Incomplete, or Io, when it does not). The check is made here rather
  /// than at the comment, so that the bytes behind it need not be kept; the
  /// tokenizer is not used afterwards.
  void finishReading();

  /// How many bytes of the input are held now.
  std::size_t windowSize() const { return source_.windowSize(); }

 private:
  enum class Mode { BetweenTokens, InString };

  JsonToken scan();
  JsonToken scanString(std::size_t pos);
  std::optional<JsonToken> scanNumber(std::size_t start);
  std::size_t escapeEnd(std::size_t pos, std::string& text);
  std::optional<std::size_t> keywordEnd(std::size_t pos, const char* rest);
  std::size_t whitespaceEnd(std::size_t pos);
  std::size_t commentEnd(std::size_t afterSlash, std::size_t afterStar);
  std::optional<std::size_t> findCommentClose(std::size_t pos);
  JsonToken give(TokenKind kind, std::size_t end);
  JsonToken giveNumber(TokenKind kind, std::size_t start, std::size_t end);

  CharSource source_;
  std::size_t pos_ = 0;
  Mode mode_ = Mode::BetweenTokens;
  std::optional<JsonToken> peeked_;
  // Comments look ahead to the end of the input; these remember what is settled
  // of it, so many comments cost one pass.
  bool decodesToEndPending_ = false;
  std::optional<std::size_t> noCommentCloseFrom_;
};
