/*
 * Decodes one CBOR item from a byte string into a Value tree and throws CborError on anything
 * outside the accepted subset. decode_prefix builds a Reader over the input and calls item at
 * depth 0. item reads the initial byte and splits it into major type and additional info, gets the
 * length or value through argument, and recurses for array elements and map entries with depth
 * plus one. Every read goes through byte or take, which check the bytes left, so pos_ never passes
 * the end. decode then also requires that the item used up the whole input.
 */
#include "auth/webauthn/cbor.hpp"

#include <cmath>
#include <cstring>
#include <limits>

namespace quelmora::service::cbor {

namespace {

// Top-level items are read at depth 0 and item throws only above this value, so nine levels of
// nesting are accepted.
constexpr int kMaxDepth = 8;
// WebAuthn's maps and arrays hold a handful of entries; a cap keeps the duplicate-key check and
// the memory of a hostile input small.
constexpr std::uint64_t kMaxContainerItems = 64;

class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}

  std::size_t position() const { return pos_; }

  // Reads one item at pos_ and leaves pos_ just past it. Major 7 skips argument because its info
  // values 25 to 27 announce floats, not lengths. Example: 0x82 is major 4 with info 2, an array
  // of two items.
  Value item(int depth) {
    if (depth > kMaxDepth) throw CborError("CBOR nested too deeply");
    const std::uint8_t initial = byte();
    const int major = initial >> 5;
    const int info = initial & 0x1f;
    Value v;
    if (major == 7) return simple(info);
    const std::uint64_t arg = argument(info);
    switch (major) {
      case 0:
        v.type = Type::Unsigned;
        v.number = arg;
        return v;
      case 1:
        v.type = Type::Negative;
        v.number = arg;
        return v;
      case 2:
      case 3:
        v.type = major == 2 ? Type::Bytes : Type::Text;
        v.bytes = std::string(take(arg));
        return v;
      case 4:
        v.type = Type::Array;
        // Every item needs at least one byte: a length beyond what is left is a lie.
        if (arg > kMaxContainerItems || arg > remaining()) throw CborError("CBOR array too long");
        v.items.reserve(static_cast<std::size_t>(arg));
        for (std::uint64_t i = 0; i < arg; ++i) v.items.push_back(item(depth + 1));
        return v;
      case 5:
        v.type = Type::Map;
        // Each map entry needs at least a key byte and a value byte, so a count above half the
        // remaining bytes cannot be met; with 10 bytes left, at most 5 entries pass.
        if (arg > kMaxContainerItems || arg > remaining() / 2) throw CborError("CBOR map too long");
        v.entries.reserve(static_cast<std::size_t>(arg));
        for (std::uint64_t i = 0; i < arg; ++i) {
          Value key = item(depth + 1);
          // Only integers and text may be keys, which are exactly what the duplicate check and
          // both find overloads compare.
          if (key.type != Type::Unsigned && key.type != Type::Negative && key.type != Type::Text) {
            throw CborError("CBOR map key of an unsupported type");
          }
          // Linear scan over the entries read so far; the cap of 64 keeps this to about 2000
          // comparisons. Keys match only when type, number and bytes all agree, so unsigned 1 and
          // negative -2 (both number 1) differ by type.
          for (const auto& [existing, _] : v.entries) {
            if (existing.type == key.type && existing.number == key.number && existing.bytes == key.bytes) {
              throw CborError("CBOR map with a repeated key");
            }
          }
          // The value is read only after the key check, so a repeated key throws before its value
          // is parsed.
          Value value = item(depth + 1);
          v.entries.emplace_back(std::move(key), std::move(value));
        }
        return v;
      // Majors 0 to 5 and 7 are handled above, so only major 6 reaches this.
      default:
        throw CborError("CBOR tags are not accepted");
    }
  }

 private:
  std::size_t remaining() const { return data_.size() - pos_; }

  std::uint8_t byte() {
    if (remaining() < 1) throw CborError("CBOR input ends too early");
    return static_cast<std::uint8_t>(data_[pos_++]);
  }

  // Returns a view into data_, not a copy; item copies it into Value::bytes.
  std::string_view take(std::uint64_t n) {
    if (n > remaining()) throw CborError("CBOR string longer than its input");
    const std::string_view out = data_.substr(pos_, static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return out;
  }

  // Reads bytes most significant first: for 0x01 0x00, value goes 1, then 256.
  std::uint64_t big_endian(int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | byte();
    return value;
  }

  // Info 0 to 23 is the value itself; 24 to 27 mean 1, 2, 4 or 8 following bytes hold it. For 0x19
  // 0x01 0xF4, info 25 reads two bytes and gives 500.
  std::uint64_t argument(int info) {
    if (info < 24) return static_cast<std::uint64_t>(info);
    switch (info) {
      case 24: return big_endian(1);
      case 25: return big_endian(2);
      case 26: return big_endian(4);
      case 27: return big_endian(8);
      case 31: throw CborError("CBOR indefinite lengths are not accepted");
      default: throw CborError("CBOR reserved additional information");
    }
  }

  // Only false, true, null, undefined and the three float widths pass; info 24, which takes a
  // following byte, and the reserved values throw.
  Value simple(int info) {
    Value v;
    switch (info) {
      case 20: v.type = Type::False; return v;
      case 21: v.type = Type::True; return v;
      case 22: v.type = Type::Null; return v;
      case 23: v.type = Type::Undefined; return v;
      case 25: {
        // IEEE 754 half precision.
        const auto half = static_cast<std::uint16_t>(big_endian(2));
        // Exponent 0 is subnormal, mantissa times 2^-24. Normal values restore the hidden bit as
        // 1024 and scale by exponent minus 25, so 0x3C00 (exponent 15, mantissa 0) gives 1024
        // times 2^-10, which is 1.0. Exponent 31 is infinity or NaN.
        const int exponent = (half >> 10) & 0x1f;
        const int mantissa = half & 0x3ff;
        double value;
        if (exponent == 0) {
          value = std::ldexp(mantissa, -24);
        } else if (exponent != 31) {
          value = std::ldexp(mantissa + 1024, exponent - 25);
        } else {
          value = mantissa == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
        }
        v.type = Type::Float;
        v.real = (half & 0x8000) ? -value : value;
        return v;
      }
      case 26: {
        // The bits are copied into the float, not converted, so the IEEE 754 pattern keeps its
        // meaning.
        const auto bits = static_cast<std::uint32_t>(big_endian(4));
        float f;
        std::memcpy(&f, &bits, sizeof f);
        v.type = Type::Float;
        v.real = f;
        return v;
      }
      case 27: {
        const std::uint64_t bits = big_endian(8);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        v.type = Type::Float;
        v.real = d;
        return v;
      }
      default: throw CborError("CBOR simple value not accepted");
    }
  }

  std::string_view data_;
  std::size_t pos_ = 0;
};

}  // namespace

// A Negative holds n for -1 - n, so n up to INT64_MAX maps no lower than INT64_MIN; for n = 4 the
// result is -5. Larger n of either type gives nullopt.
std::optional<std::int64_t> Value::as_int() const {
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (type == Type::Unsigned && number <= max) return static_cast<std::int64_t>(number);
  if (type == Type::Negative && number <= max) return -1 - static_cast<std::int64_t>(number);
  return std::nullopt;
}

// Unsigned and negative keys are matched by value; a text key has no int, so it never matches.
const Value* Value::find(std::int64_t key) const {
  if (type != Type::Map) return nullptr;
  for (const auto& [k, v] : entries) {
    if (k.as_int() == key) return &v;
  }
  return nullptr;
}

const Value* Value::find(std::string_view key) const {
  if (type != Type::Map) return nullptr;
  for (const auto& [k, v] : entries) {
    if (k.type == Type::Text && k.bytes == key) return &v;
  }
  return nullptr;
}

// consumed is set only when the item decodes; on a throw it keeps its old value.
Value decode_prefix(std::string_view data, std::size_t& consumed) {
  Reader reader(data);
  Value v = reader.item(0);
  consumed = reader.position();
  return v;
}

// Example: the bytes 0x01 0x02 decode to 1 but leave one byte unread, so this throws.
Value decode(std::string_view data) {
  std::size_t consumed = 0;
  Value v = decode_prefix(data, consumed);
  if (consumed != data.size()) throw CborError("CBOR input has bytes after its item");
  return v;
}

}  // namespace quelmora::service::cbor
