#pragma once

// A CBOR reader for what WebAuthn sends: attestation objects and COSE keys. It reads definite
// lengths only (authenticators encode canonically), refuses tags, duplicate map keys and
// nesting deeper than a few levels, and checks every length against the bytes left before
// using it, so any input either decodes or throws CborError.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quelmora::service::cbor {

class CborError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Type { Unsigned, Negative, Bytes, Text, Array, Map, False, True, Null, Undefined, Float };

struct Value {
  Type type = Type::Null;
  // Unsigned: the value. Negative: n, for the value -1 - n.
  std::uint64_t number = 0;
  double real = 0;
  std::string bytes;  // Bytes and Text
  std::vector<Value> items;
  std::vector<std::pair<Value, Value>> entries;

  // The integer, when it fits an int64.
  std::optional<std::int64_t> as_int() const;
  bool is_bytes() const { return type == Type::Bytes; }
  bool is_text() const { return type == Type::Text; }
  bool is_map() const { return type == Type::Map; }

  // Map lookups; nullptr when absent or when this is not a map.
  const Value* find(std::int64_t key) const;
  const Value* find(std::string_view key) const;
};

// Decodes the item at the front of `data` and sets `consumed` to its length in bytes.
Value decode_prefix(std::string_view data, std::size_t& consumed);
// Decodes `data`, which must hold exactly one item.
Value decode(std::string_view data);

}  // namespace quelmora::service::cbor
