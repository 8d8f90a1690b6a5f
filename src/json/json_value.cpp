/*
 * Turns a map file's bytes into a tree of JSON values and answers lookups on it. parseJsonValue
 * creates a document and runs a recursive descent parser, which pulls tokens one at a time,
 * gathers children on its own stacks and hands each finished array or object to the document. The
 * document copies them into block storage that it owns, so a value is just a kind, a count and a
 * number or pointer. Children are therefore stored before their parent, and the accessors turn the
 * pointer back into a span.
 */
#include "json/json_value.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>

#include "json/tokenizer.h"
#include "platform/errors.h"

mpz_class JsonInt::exact() const {
  if (big_ != nullptr) return *big_;
  return mpz_class(static_cast<long>(small_));
}

std::optional<JsonObject> JsonValue::object() const {
  if (kind_ != Kind::Object) return std::nullopt;
  // An empty object has a null pointer and a count of zero, which still makes a valid empty span.
  return JsonObject{{static_cast<const JsonField*>(payload_.items), count_}};
}

std::optional<JsonArray> JsonValue::array() const {
  if (kind_ != Kind::Array) return std::nullopt;
  return JsonArray{{static_cast<const JsonValue*>(payload_.items), count_}};
}

std::optional<JsonInt> JsonValue::integer() const {
  if (kind_ == Kind::Int) return JsonInt(payload_.integer);
  if (kind_ == Kind::BigInt) return JsonInt(static_cast<const mpz_class*>(payload_.items));
  return std::nullopt;
}

// Fields, elements and key bytes live in large blocks, handed out in order and
// freed together; only distinct keys and integers beyond 64 bits cost more.
struct JsonDocument::Storage {
  static constexpr std::size_t blockBytes = 64 * 1024;

  std::vector<std::unique_ptr<std::byte[]>> blocks;
  std::byte* free = nullptr;
  std::size_t left = 0;
  // The views used as lookup keys point at bytes in the blocks, not at the caller's text, so they
  // last as long as the blocks.
  std::unordered_map<std::string_view, const std::string_view*> keys;
  // A map repeats a few keys a million times: most are found here without hashing.
  std::array<const std::string_view*, 64> recentKeys{};
  // Held by pointer because values keep the address of the integer, which must not move when this
  // vector grows.
  std::vector<std::unique_ptr<mpz_class>> bigIntegers;

  void* allocate(std::size_t bytes) {
    // Rounds up to a multiple of 8 so the next piece starts aligned for the doubles and pointers
    // stored here: 13 bytes take 16.
    bytes = (bytes + 7) & ~std::size_t{7};
    if (bytes > blockBytes / 4) {
      // A large array gets a block of its own, leaving the current block in use.
      blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(bytes));
      return blocks.back().get();
    }
    // The tail of the old block is abandoned; requests reaching this point are at most a quarter
    // block, so under 16 KiB is lost.
    if (bytes > left) {
      blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(blockBytes));
      free = blocks.back().get();
      left = blockBytes;
    }
    void* result = free;
    free += bytes;
    left -= bytes;
    return result;
  }

  template <typename Item>
  const Item* copy(std::span<const Item> items) {
    if (items.empty()) return nullptr;
    // A value's count has 32 bits, so a longer span is refused before items() narrows its size.
    if (items.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    void* place = allocate(items.size_bytes());
    std::memcpy(place, items.data(), items.size_bytes());
    return static_cast<const Item*>(place);
  }
};

JsonDocument::JsonDocument() : storage_(std::make_unique<Storage>()) {}
// Defaulted here, where Storage is complete, as destroying the unique_ptr needs. A move hands over
// the pointer, so addresses in the tree stay valid.
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;
JsonDocument::~JsonDocument() = default;

JsonKey JsonDocument::key(std::string_view text) {
  // The slot comes from the length and last byte: "id" gives (2 * 31 + 100) % 64 = 34. Keys that
  // share a slot just replace each other, and the full map still finds them.
  const std::size_t slot = (text.size() * 31 + (text.empty() ? 0 : static_cast<unsigned char>(text.back()))) % 64;
  const std::string_view*& recent = storage_->recentKeys[slot];
  if (recent != nullptr && *recent == text) return JsonKey(recent);
  auto found = storage_->keys.find(text);
  if (found != storage_->keys.end()) {
    recent = found->second;
    return JsonKey(recent);
  }
  char* bytes = static_cast<char*>(storage_->allocate(text.size()));
  std::copy(text.begin(), text.end(), bytes);
  auto* view = static_cast<std::string_view*>(storage_->allocate(sizeof(std::string_view)));
  new (view) std::string_view(bytes, text.size());
  storage_->keys.emplace(*view, view);
  recent = view;
  return JsonKey(view);
}

template <typename Item>
JsonValue JsonDocument::items(JsonValue::Kind kind, std::span<const Item> items) {
  JsonValue result;
  result.kind_ = kind;
  result.payload_.items = storage_->copy(items);
  result.count_ = static_cast<std::uint32_t>(items.size());
  return result;
}

JsonValue JsonDocument::object(std::span<const JsonField> members) {
  return items(JsonValue::Kind::Object, members);
}

JsonValue JsonDocument::array(std::span<const JsonValue> elements) {
  return items(JsonValue::Kind::Array, elements);
}

JsonValue JsonDocument::integer(const mpz_class& value) {
  // Keeps Int and BigInt disjoint: a value that fits is stored inline, so JsonInt::small() is
  // empty only for larger magnitudes.
  if (mpz_fits_slong_p(value.get_mpz_t())) return JsonValue::integer(mpz_get_si(value.get_mpz_t()));
  storage_->bigIntegers.push_back(std::make_unique<mpz_class>(value));
  JsonValue result;
  result.kind_ = JsonValue::Kind::BigInt;
  result.payload_.items = storage_->bigIntegers.back().get();
  return result;
}

namespace {

// Map files nest four deep; the bound keeps hostile input off the call stack.
constexpr int maxDepth = 1000;

class Parser {
 public:
  Parser(int fd, JsonDocument& document) : tokens_(fd), document_(document) {}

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
      case TokenKind::Real: return JsonValue::real(token.realValue);
      case TokenKind::Int:
        if (token.bigIntValue) return document_.integer(*token.bigIntValue);
        return JsonValue::integer(token.intValue);
      case TokenKind::True: case TokenKind::False: case TokenKind::Null: case TokenKind::String:
        return JsonValue{};
      default: throw Failure("error parsing value");
    }
  }

  // 1000 nested levels pass and the 1001st fails. A throw leaves depth_ raised, which does not
  // matter because the exception ends the whole parse.
  JsonValue nested(JsonValue (Parser::*parse)()) {
    if (depth_ == maxDepth) throw Failure("nesting too deep");
    ++depth_;
    JsonValue value = (this->*parse)();
    --depth_;
    return value;
  }

  // The items of every open array and object wait on one stack each; a closed one
  // moves its own into the document in one piece.
  JsonValue parseArray() {
    // For [1,[2,3]] the outer base is 0 and the inner one 1; closing the inner array removes 2 and
    // 3, then its handle is pushed at index 1.
    const std::size_t base = elements_.size();
    if (tokens_.peekToken().kind == TokenKind::RBracket) {
      tokens_.nextToken();
      return closeArray(base);
    }
    for (;;) {
      JsonValue element = parseValue();
      elements_.push_back(element);
      TokenKind after = tokens_.nextToken().kind;
      if (after == TokenKind::RBracket) return closeArray(base);
      if (after != TokenKind::Comma) throw Failure("error parsing array");
    }
  }

  JsonValue closeArray(std::size_t base) {
    JsonValue array = document_.array(std::span(elements_).subspan(base));
    elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(base), elements_.end());
    return array;
  }

  JsonValue parseObject() {
    const std::size_t base = fields_.size();
    for (;;) {
      // Also reached after a comma, so {"a":1,} closes normally, while an array needs a value
      // after each comma.
      TokenKind keyKind = tokens_.peekToken().kind;
      // Any other token ends the object unconsumed; whatever encloses it reads it next.
      if (keyKind != TokenKind::String && keyKind != TokenKind::RBrace) return closeObject(base);
      JsonToken key = tokens_.nextToken();
      if (keyKind == TokenKind::RBrace) return closeObject(base);
      if (tokens_.nextToken().kind != TokenKind::Colon) throw Failure("error parsing field");
      const JsonKey name = document_.key(key.text);
      JsonValue value = parseValue();
      fields_.push_back(JsonField{name, value});
      TokenKind after = tokens_.nextToken().kind;
      if (after == TokenKind::RBrace) return closeObject(base);
      if (after != TokenKind::Comma) throw Failure("error parsing object");
    }
  }

  JsonValue closeObject(std::size_t base) {
    JsonValue object = document_.object(std::span(fields_).subspan(base));
    fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(base), fields_.end());
    return object;
  }

  Tokenizer tokens_;
  JsonDocument& document_;
  std::vector<JsonValue> elements_;
  std::vector<JsonField> fields_;
  int depth_ = 0;
};

}  // namespace

JsonDocument parseJsonValue(int fd) {
  JsonDocument document;
  // The parser and its stacks die after this statement; the tree refers only to storage owned by
  // the document.
  document.root = Parser(fd, document).parseAll();
  return document;
}

// Scans in file order, so with {"a":1,"a":2} the key a yields 1. The result refers into the
// members given and must not outlive them.
const JsonValue& findField(std::string_view key, std::span<const JsonField> members) {
  for (const JsonField& member : members) {
    if (member.key == key) return member.value;
  }
  throw Failure("no definition for field \"" + std::string(key) + "\"");
}
