/*
 * Each typed getter asks require() for the key and then checks the JSON type and range. Failures
 * throw CommandFailure through invalid(), with a message that names the key, the command and the
 * value found, as describe_json_value words it. A missing key gets its own message without a
 * reason.
 */
#include "lib/args.hpp"

#include <fmt/format.h>

#include <limits>

namespace quelmora {

// Strings are dumped with their quotes and escapes; arrays and objects are named without their
// content.
std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
      return fmt::format("floating point `{}`", value.get<double>());
    case nlohmann::json::value_t::string:
      return fmt::format("string {}", value.dump());
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "unsupported value";
  }
}

void Args::invalid(std::string_view key, std::string_view reason) const {
  throw CommandFailure(fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason));
}

const nlohmann::json& Args::require(std::string_view key) const {
  // Null arguments count as an empty map, so a missing key is reported rather than a type error;
  // any other non-object is a type error.
  if (!args_.is_null() && !args_.is_object()) {
    invalid(key, fmt::format("invalid type: {}, expected a map of named arguments", describe_json_value(args_)));
  }
  if (args_.is_object()) {
    if (const auto it = args_.find(key); it != args_.end()) return *it;
  }
  throw CommandFailure(fmt::format("command {} missing required key {}", command_, key));
}

std::string Args::text(std::string_view key) const {
  const auto& value = require(key);
  if (!value.is_string()) invalid(key, fmt::format("invalid type: {}, expected a string", describe_json_value(value)));
  return value.get<std::string>();
}

std::int32_t Args::int32(std::string_view key) const {
  const auto& value = require(key);
  if (!value.is_number_integer()) invalid(key, fmt::format("invalid type: {}, expected i32", describe_json_value(value)));
  // nlohmann keeps non-negative parsed integers as unsigned, so those are compared as uint64 to
  // avoid a sign conversion. For example, 3000000000 fails, while -5 passes through the signed
  // branch.
  const bool fits = value.is_number_unsigned()
                        ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                        : value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                              value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
  if (!fits) invalid(key, fmt::format("invalid value: {}, expected i32", describe_json_value(value)));
  // After the range check the int64 conversion is exact.
  return static_cast<std::int32_t>(value.get<std::int64_t>());
}

// Every element must be an integer from 0 to 255. In [1, 256], the 256 fails as an invalid value,
// a float such as 1.0 fails as an invalid type, and an empty array yields an empty vector.
std::vector<std::uint8_t> Args::bytes(std::string_view key) const {
  const auto& value = require(key);
  if (!value.is_array()) invalid(key, fmt::format("invalid type: {}, expected a sequence", describe_json_value(value)));
  std::vector<std::uint8_t> out;
  out.reserve(value.size());
  for (const auto& item : value) {
    if (!item.is_number_integer()) invalid(key, fmt::format("invalid type: {}, expected u8", describe_json_value(item)));
    const bool fits = item.is_number_unsigned() ? item.get<std::uint64_t>() <= 255
                                                : item.get<std::int64_t>() >= 0 && item.get<std::int64_t>() <= 255;
    if (!fits) invalid(key, fmt::format("invalid value: {}, expected u8", describe_json_value(item)));
    out.push_back(static_cast<std::uint8_t>(item.get<std::int64_t>()));
  }
  return out;
}

}  // namespace quelmora
