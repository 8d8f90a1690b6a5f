#include "json/tokenizer.h"

#include <algorithm>

#include "json/literal_values.h"
#include "platform/errors.h"

namespace {

bool isDigit(char32_t code) { return code >= '0' && code <= '9'; }

bool isLayout(char32_t code) { return code == '\t' || code == '\n' || code == '\r' || code == ' '; }

int hexValue(char32_t code) {
  if (code >= '0' && code <= '9') return static_cast<int>(code - '0');
  if (code >= 'a' && code <= 'f') return static_cast<int>(code - 'a' + 10);
  if (code >= 'A' && code <= 'F') return static_cast<int>(code - 'A' + 10);
  return -1;
}

bool hasCode(const std::optional<DecodedChar>& c, char32_t code) { return c && c->code == code; }

bool hasDigit(const std::optional<DecodedChar>& c) { return c && isDigit(c->code); }

[[noreturn]] void stuck() { throw Failure("lexer reached a stuck state"); }

// A run of plain string text is taken in pieces of this size, so a long string is
// never held twice.
constexpr std::size_t stringPieceBytes = 1024;

}  // namespace

JsonToken Tokenizer::nextToken() {
  if (!peeked_) return scan();
  JsonToken token = std::move(*peeked_);
  peeked_.reset();
  return token;
}

const JsonToken& Tokenizer::peekToken() {
  if (!peeked_) peeked_ = scan();
  return *peeked_;
}

JsonToken Tokenizer::give(TokenKind kind, std::size_t end) {
  pos_ = end;
  JsonToken token;
  token.kind = kind;
  return token;
}

JsonToken Tokenizer::scan() {
  if (mode_ == Mode::InString) return scanString(pos_);
  std::size_t pos = pos_;
  for (;;) {
    // A scan falls back no further than its own start.
    source_.forgetBefore(pos);
    auto c = source_.charAt(pos);
    if (!c) return give(TokenKind::Eof, pos);
    switch (c->code) {
      case '\t': case '\n': case '\r': case ' ': pos = whitespaceEnd(c->next); continue;
      case '{': return give(TokenKind::LBrace, c->next);
      case '}': return give(TokenKind::RBrace, c->next);
      case '[': return give(TokenKind::LBracket, c->next);
      case ']': return give(TokenKind::RBracket, c->next);
      case ':': return give(TokenKind::Colon, c->next);
      case ',': return give(TokenKind::Comma, c->next);
      case '"': mode_ = Mode::InString; return scanString(c->next);
      case 't':
        if (auto end = keywordEnd(c->next, "rue")) return give(TokenKind::True, *end);
        break;
      case 'f':
        if (auto end = keywordEnd(c->next, "alse")) return give(TokenKind::False, *end);
        break;
      case 'n':
        if (auto end = keywordEnd(c->next, "ull")) return give(TokenKind::Null, *end);
        break;
      case '-': case '0': case '1': case '2': case '3': case '4':
      case '5': case '6': case '7': case '8': case '9':
        if (auto number = scanNumber(pos)) return std::move(*number);
        break;
      case '/': {
        auto star = source_.charAt(c->next);
        if (hasCode(star, '*')) {
          pos = commentEnd(c->next, star->next);
          continue;
        }
        break;
      }
      default: break;
    }
    // Whatever begins no token, or a token attempt that failed, loses only its first character.
    pos = c->next;
  }
}

std::size_t Tokenizer::whitespaceEnd(std::size_t pos) {
  for (auto c = source_.charAt(pos); c && isLayout(c->code); c = source_.charAt(pos)) {
    pos = c->next;
    source_.forgetBefore(pos);
  }
  return pos;
}

std::optional<std::size_t> Tokenizer::keywordEnd(std::size_t pos, const char* rest) {
  for (; *rest != '\0'; ++rest) {
    auto c = source_.charAt(pos);
    if (!hasCode(c, static_cast<unsigned char>(*rest))) return std::nullopt;
    pos = c->next;
  }
  return pos;
}

std::size_t Tokenizer::commentEnd(std::size_t afterSlash, std::size_t afterStar) {
  // A comment's scan reads on to the end of the input, so whatever follows must decode.
  decodesToEndPending_ = true;
  if (auto close = findCommentClose(afterStar)) return *close;
  return afterSlash;
}

void Tokenizer::finishReading() {
  if (!decodesToEndPending_) return;
  // Everything up to decodedTo() has been decoded already, on the same character boundaries.
  for (std::size_t at = source_.decodedTo();;) {
    source_.forgetBefore(at);
    auto c = source_.charAt(at);
    if (!c) break;
    at = c->next;
  }
  decodesToEndPending_ = false;
}

std::optional<std::size_t> Tokenizer::findCommentClose(std::size_t pos) {
  if (noCommentCloseFrom_ && *noCommentCloseFrom_ <= pos) return std::nullopt;
  bool afterStar = false;
  for (std::size_t at = pos;;) {
    // An earlier scan from the boundary read to the end of the input and found no
    // "*/": none begins there or later, and only a '*' just before it could still
    // pair with a '/' at it.
    if (!afterStar && noCommentCloseFrom_ && at >= *noCommentCloseFrom_) break;
    auto c = source_.charAt(at);
    if (!c) break;
    if (afterStar && c->code == '/') return c->next;
    afterStar = c->code == '*';
    at = c->next;
  }
  noCommentCloseFrom_ = pos;
  return std::nullopt;
}

std::optional<JsonToken> Tokenizer::scanNumber(std::size_t start) {
  std::size_t pos = start;
  auto c = source_.charAt(pos);
  if (c->code == '-') {
    pos = c->next;
    c = source_.charAt(pos);
    if (!hasDigit(c)) return std::nullopt;
  }
  bool leadingZero = c->code == '0';
  pos = c->next;
  c = source_.charAt(pos);
  if (!leadingZero) {
    for (; hasDigit(c); c = source_.charAt(pos)) pos = c->next;
  }
  TokenKind kind = TokenKind::Int;
  if (hasCode(c, '.')) {
    auto digit = source_.charAt(c->next);
    if (!hasDigit(digit)) return giveNumber(kind, start, pos);
    for (c = digit; hasDigit(c); c = source_.charAt(pos)) pos = c->next;
    kind = TokenKind::Real;
  }
  if (hasCode(c, 'e') || hasCode(c, 'E')) {
    std::size_t at = c->next;
    auto next = source_.charAt(at);
    if (hasCode(next, '+') || hasCode(next, '-')) {
      at = next->next;
      next = source_.charAt(at);
    }
    if (hasDigit(next)) {
      for (; hasDigit(next); next = source_.charAt(at)) at = next->next;
      pos = at;
      kind = TokenKind::Real;
    }
  }
  return giveNumber(kind, start, pos);
}

JsonToken Tokenizer::giveNumber(TokenKind kind, std::size_t start, std::size_t end) {
  // The characters of a number are ASCII; its bytes are too unless an overlong form
  // spelled one, and then the text is built from the decoded characters.
  std::string_view lexeme = source_.bytesBetween(start, end);
  std::string decoded;
  if (std::any_of(lexeme.begin(), lexeme.end(), [](char byte) { return (byte & 0x80) != 0; })) {
    for (std::size_t at = start; at < end;) {
      auto c = source_.charAt(at);
      decoded += static_cast<char>(c->code);
      at = c->next;
    }
    lexeme = decoded;
  }
  JsonToken token = give(kind, end);
  if (kind == TokenKind::Int) {
    if (auto small = int64LiteralValue(lexeme)) {
      token.intValue = *small;
    } else {
      token.bigIntValue = intLiteralValue(lexeme);
    }
  } else {
    token.realValue = realLiteralValue(lexeme);
  }
  return token;
}

JsonToken Tokenizer::scanString(std::size_t pos) {
  std::string text;
  for (;;) {
    // Inside a string nothing falls back.
    source_.forgetBefore(pos);
    auto c = source_.charAt(pos);
    // An unterminated string is dropped; the mode stays inside it, so EOF repeats.
    if (!c) return give(TokenKind::Eof, pos);
    if (c->code == '"') {
      mode_ = Mode::BetweenTokens;
      JsonToken token = give(TokenKind::String, c->next);
      token.text = std::move(text);
      return token;
    }
    if (c->code == '\\') {
      pos = escapeEnd(c->next, text);
      continue;
    }
    std::size_t runEnd = c->next;
    for (auto d = source_.charAt(runEnd); d && d->code != '"' && d->code != '\\' && runEnd - pos < stringPieceBytes;
         d = source_.charAt(runEnd)) {
      runEnd = d->next;
    }
    text += source_.bytesBetween(pos, runEnd);
    pos = runEnd;
  }
}

std::size_t Tokenizer::escapeEnd(std::size_t pos, std::string& text) {
  auto c = source_.charAt(pos);
  if (!c) stuck();
  switch (c->code) {
    case '"': text += '"'; return c->next;
    case '\\': text += '\\'; return c->next;
    case '/': text += '/'; return c->next;
    case 'b': text += '\b'; return c->next;
    case 'f': text += '\f'; return c->next;
    case 'n': text += '\n'; return c->next;
    case 'r': text += '\r'; return c->next;
    case 't': text += '\t'; return c->next;
    case 'u': break;
    default: stuck();
  }
  char32_t code = 0;
  std::size_t at = c->next;
  for (int digit = 0; digit < 4; ++digit) {
    auto d = source_.charAt(at);
    int value = d ? hexValue(d->code) : -1;
    if (value < 0) stuck();
    code = code * 16 + static_cast<char32_t>(value);
    at = d->next;
  }
  text += encodeUtf8(code);
  return at;
}
