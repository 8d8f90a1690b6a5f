#pragma once
// The parsed JSON tree of a map file: only what the map decoding uses survives.
#include <gmpxx.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct JsonField;
struct JsonValue;

struct JsonObject { std::vector<JsonField> members; };  // file order, duplicates kept
struct JsonArray { std::vector<JsonValue> elements; };  // an empty one allocates nothing
struct JsonReal { double value = 0.0; };
struct JsonInt { mpz_class value; };
/// true, false, null and strings in value position: all one value.
struct JsonOther {};

struct JsonValue {
  std::variant<JsonObject, JsonArray, JsonReal, JsonInt, JsonOther> node;
};

struct JsonField {
  std::string key;  // bytes after escape processing; may hold a zero byte
  JsonValue value;
};

/// Parses the first JSON value from the open descriptor, reading on demand in
/// reads of at most 4096 bytes; nothing after that value is read. Failure on bad
/// syntax or nesting deeper than 1000, Incomplete on malformed UTF-8, Overflow on
/// a real literal out of range, Io when the descriptor cannot be read.
JsonValue parseJsonValue(int fd);

/// The first member whose key equals `key` byte for byte; Failure
/// "no definition for field \"key\"" when there is none.
const JsonValue& findField(std::string_view key, const std::vector<JsonField>& members);
