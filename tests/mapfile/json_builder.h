/*
 * Small functions build a tree from the leaves up, and a finished tree can then be altered through
 * the references that member and element return, or by removeMember. Such a reference points at
 * the stored value itself, so a change shows in the tree it came from.
 */
#pragma once
// Hand-built JSON trees for the decoding tests, held by one document for the
// whole test program.
#include <stdexcept>
#include <string>
#include <vector>

#include "json/json_value.h"

// A static in an inline function is one object for the whole program, built on the first call.
inline JsonDocument& testTrees() {
  static JsonDocument document;
  return document;
}

struct Member {
  std::string key;
  JsonValue value;
};

inline JsonValue real(double value) { return JsonValue::real(value); }
inline JsonValue exactInteger(const mpz_class& value) { return testTrees().integer(value); }
// Digits given as text can be of any size; mpz_class throws if the text is not an integer.
inline JsonValue integer(const std::string& digits) { return exactInteger(mpz_class(digits)); }
inline JsonValue integer(long value) { return JsonValue::integer(value); }
inline JsonValue other() { return JsonValue{}; }
inline JsonValue array(const std::vector<JsonValue>& elements = {}) { return testTrees().array(elements); }
inline JsonValue object(const std::vector<Member>& members = {}) {
  std::vector<JsonField> fields;
  for (const Member& member : members) fields.push_back({testTrees().key(member.key), member.value});
  return testTrees().object(fields);
}

// The tests' trees are theirs to change in place.
inline JsonValue& member(JsonValue& value, const std::string& key) {
  const JsonObject object = value.object().value();
  for (const JsonField& field : object.members) {
    // Casting const away is defined only as long as the stored fields are not themselves const
    // objects.
    if (field.key == key) return const_cast<JsonValue&>(field.value);
  }
  throw std::logic_error("no member " + key);
}

inline JsonValue& element(JsonValue& value, std::size_t index) {
  const auto elements = value.array().value().elements;
  if (index >= elements.size()) throw std::logic_error("no element " + std::to_string(index));
  return const_cast<JsonValue&>(elements[index]);
}

// Puts a new object in place of the old one, so references taken into the old one no longer reach
// this tree. A missing key is no error here, unlike in member.
inline void removeMember(JsonValue& value, const std::string& key) {
  std::vector<JsonField> kept;
  const JsonObject object = value.object().value();
  for (const JsonField& field : object.members) {
    if (!(field.key == key)) kept.push_back(field);
  }
  value = testTrees().object(kept);
}
