#pragma once
// The parsed JSON tree of a map file: only what the map decoding uses survives.
// Values are small handles into the storage of a JsonDocument, which owns the
// whole tree: no value has a heap block of its own.
#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct JsonField;
class JsonValue;

struct JsonObject { std::span<const JsonField> members; };  // file order, duplicates kept
struct JsonArray { std::span<const JsonValue> elements; };

/// An integer's exact value: inline when it fits 64 bits, else held by the document.
class JsonInt {
 public:
  explicit JsonInt(std::int64_t value) : small_(value) {}
  explicit JsonInt(const mpz_class* big) : big_(big) {}
  /// The value when it fits 64 bits; nothing for every larger magnitude.
  std::optional<std::int64_t> small() const {
    if (big_ != nullptr) return std::nullopt;
    return small_;
  }
  /// The value as a GMP integer, whatever its size.
  mpz_class exact() const;

 private:
  std::int64_t small_ = 0;
  const mpz_class* big_ = nullptr;
};

/// One value: an object, an array, a real, an integer, or the one value that true,
/// false, null and strings in value position all are.
class JsonValue {
 private:
  enum class Kind : std::uint8_t { Other, Object, Array, Real, Int, BigInt };

 public:
  JsonValue() = default;
  static JsonValue real(double value) {
    JsonValue result;
    result.kind_ = Kind::Real;
    result.payload_.real = value;
    return result;
  }
  static JsonValue integer(std::int64_t value) {
    JsonValue result;
    result.kind_ = Kind::Int;
    result.payload_.integer = value;
    return result;
  }

  std::optional<JsonObject> object() const;
  std::optional<JsonArray> array() const;
  std::optional<double> real() const {
    if (kind_ != Kind::Real) return std::nullopt;
    return payload_.real;
  }
  std::optional<JsonInt> integer() const;

 private:
  friend class JsonDocument;
  union Payload {
    std::int64_t integer;
    double real;
    const void* items;  // fields, elements or the mpz_class of a big integer
  };

  Payload payload_{0};
  std::uint32_t count_ = 0;
  Kind kind_ = Kind::Other;
};

/// A key's bytes after escape processing; may hold a zero byte. Equal keys of one
/// document share their bytes.
class JsonKey {
 public:
  std::string_view text() const { return *text_; }
  bool operator==(std::string_view other) const { return *text_ == other; }

 private:
  friend class JsonDocument;
  explicit JsonKey(const std::string_view* text) : text_(text) {}
  const std::string_view* text_;
};

struct JsonField {
  JsonKey key;
  JsonValue value;
};

/// Owns a tree and builds its values; values and keys stay valid while it lives,
/// moves included.
class JsonDocument {
 public:
  JsonDocument();
  JsonDocument(JsonDocument&&) noexcept;
  JsonDocument& operator=(JsonDocument&&) noexcept;
  ~JsonDocument();

  JsonValue root;

  JsonKey key(std::string_view text);
  /// Copies the fields or elements: the spans may be dropped afterwards.
  JsonValue object(std::span<const JsonField> members);
  JsonValue array(std::span<const JsonValue> elements);
  /// Inline when the value fits 64 bits.
  JsonValue integer(const mpz_class& value);

 private:
  struct Storage;
  template <typename Item>
  JsonValue items(JsonValue::Kind kind, std::span<const Item> items);

  std::unique_ptr<Storage> storage_;
};

/// Parses the first JSON value from the open descriptor, reading on demand in
/// reads of at most 4096 bytes; nothing after that value is read. Failure on bad
/// syntax or nesting deeper than 1000, Incomplete on malformed UTF-8, Overflow on
/// a real literal out of range, Io when the descriptor cannot be read.
JsonDocument parseJsonValue(int fd);

/// The first member whose key equals `key` byte for byte; Failure
/// "no definition for field \"key\"" when there is none.
const JsonValue& findField(std::string_view key, std::span<const JsonField> members);
