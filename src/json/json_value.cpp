#include "json/json_value.h"

#include "json/tokenizer.h"
#include "platform/errors.h"

namespace {

// Map files nest four deep; the bound keeps hostile input off the call stack,
// in the parse and in the destruction of the tree alike.
constexpr int maxDepth = 1000;

class Parser {
 public:
  explicit Parser(int fd) : tokens_(fd) {}

  JsonValue parseAll() {
    JsonValue value;
    try {
      value = parseValue();
    } catch (const Error& error) {
      // Decoding and reading faults are met in file order, before any later one the
      // look-ahead of a comment would find; every other fault yields to those.
      if (error.kind() != ErrorKind::Incomplete && error.kind() != ErrorKind::Io) tokens_.finishReading();
      throw;
    }
    tokens_.finishReading();
    return value;
  }

 private:
  JsonValue parseValue() {
    JsonToken token = tokens_.nextToken();
    switch (token.kind) {
      case TokenKind::LBrace: return nested(&Parser::parseObject);
      case TokenKind::LBracket: return nested(&Parser::parseArray);
      case TokenKind::Real: return JsonValue{JsonReal{token.realValue}};
      case TokenKind::Int: return JsonValue{JsonInt{std::move(token.intValue)}};
      case TokenKind::True: case TokenKind::False: case TokenKind::Null: case TokenKind::String:
        return JsonValue{JsonOther{}};
      default: throw Failure("error parsing value");
    }
  }

  JsonValue nested(JsonValue (Parser::*parse)()) {
    if (depth_ == maxDepth) throw Failure("nesting too deep");
    ++depth_;
    JsonValue value = (this->*parse)();
    --depth_;
    return value;
  }

  JsonValue parseArray() {
    JsonArray array;
    if (tokens_.peekToken().kind == TokenKind::RBracket) {
      tokens_.nextToken();
      return JsonValue{std::move(array)};
    }
    for (;;) {
      array.elements.push_back(parseValue());
      TokenKind after = tokens_.nextToken().kind;
      if (after == TokenKind::RBracket) return JsonValue{std::move(array)};
      if (after != TokenKind::Comma) throw Failure("error parsing array");
    }
  }

  JsonValue parseObject() {
    JsonObject object;
    for (;;) {
      TokenKind keyKind = tokens_.peekToken().kind;
      // Any other token ends the object unconsumed; whatever encloses it reads it next.
      if (keyKind != TokenKind::String && keyKind != TokenKind::RBrace) return JsonValue{std::move(object)};
      JsonToken key = tokens_.nextToken();
      if (keyKind == TokenKind::RBrace) return JsonValue{std::move(object)};
      if (tokens_.nextToken().kind != TokenKind::Colon) throw Failure("error parsing field");
      object.members.push_back(JsonField{std::move(key.text), parseValue()});
      TokenKind after = tokens_.nextToken().kind;
      if (after == TokenKind::RBrace) return JsonValue{std::move(object)};
      if (after != TokenKind::Comma) throw Failure("error parsing object");
    }
  }

  Tokenizer tokens_;
  int depth_ = 0;
};

}  // namespace

JsonValue parseJsonValue(int fd) { return Parser(fd).parseAll(); }

const JsonValue& findField(std::string_view key, const std::vector<JsonField>& members) {
  for (const JsonField& member : members) {
    if (member.key == key) return member.value;
  }
  throw Failure("no definition for field \"" + std::string(key) + "\"");
}
