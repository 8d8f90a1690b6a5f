#pragma once
// Hand-built JSON trees for the decoding tests.
#include <stdexcept>
#include <string>
#include <vector>

#include "json/json_value.h"

inline JsonValue real(double value) { return JsonValue{JsonReal{value}}; }
inline JsonValue integer(const std::string& digits) { return JsonValue{JsonInt{mpz_class(digits)}}; }
inline JsonValue integer(long value) { return JsonValue{JsonInt{mpz_class(value)}}; }
inline JsonValue other() { return JsonValue{JsonOther{}}; }
inline JsonValue array(std::vector<JsonValue> elements = {}) { return JsonValue{JsonArray{std::move(elements)}}; }
inline JsonValue object(std::vector<JsonField> members = {}) { return JsonValue{JsonObject{std::move(members)}}; }

/// A member of the object: its first occurrence of the key.
inline JsonValue& member(JsonValue& value, const std::string& key) {
  for (JsonField& field : std::get<JsonObject>(value.node).members) {
    if (field.key == key) return field.value;
  }
  throw std::logic_error("no member " + key);
}

inline JsonValue& element(JsonValue& value, std::size_t index) {
  return std::get<JsonArray>(value.node).elements.at(index);
}

inline void removeMember(JsonValue& value, const std::string& key) {
  auto& members = std::get<JsonObject>(value.node).members;
  std::erase_if(members, [&](const JsonField& field) { return field.key == key; });
}
