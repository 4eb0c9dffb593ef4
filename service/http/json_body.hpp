#pragma once

#include <httplib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/contract.hpp"

namespace quelmora::service {

// The request body as JSON (an empty body counts as {}). Malformed or absurdly nested JSON
// answers 400 with a Spanish text.
json parse_json_body(const httplib::Request& req);

// The same, for operations whose body must be an object.
json parse_object_body(const httplib::Request& req);

// Reads the fields of an object body and gathers every problem, so that one 422 answer names
// all the fields to fix at once.
class BodyFields {
 public:
  explicit BodyFields(const json& body) : body_(body) {}

  // A text that must be present and not blank; answers it trimmed.
  std::string required_text(std::string_view name, std::string missing_message);
  // A password or PIN: taken exactly as typed (blanks count), but never empty.
  std::string required_secret(std::string_view name, std::string missing_message);
  // A text or null/absent; answers it trimmed, or nothing when blank.
  std::optional<std::string> optional_text(std::string_view name);
  std::optional<std::int64_t> optional_int(std::string_view name);
  std::optional<bool> optional_bool(std::string_view name);
  // An amount of whole pesos from `minimum` up to a billion, or null/absent; anything else (a
  // fraction, a text, a negative) adds `message` and answers nothing.
  std::optional<std::int64_t> optional_pesos(std::string_view name, std::int64_t minimum, std::string message);
  // The same amount, required: `missing_message` when absent or null.
  std::optional<std::int64_t> required_pesos(std::string_view name, std::int64_t minimum, std::string missing_message,
                                             std::string message);
  // The raw value, unchecked (for nested structures the caller validates itself).
  const json* raw(std::string_view name) const;

  void add_error(json loc, std::string message);
  void add_error(std::string_view name, std::string message);
  void add_error(const char* name, std::string message) { add_error(std::string_view(name), std::move(message)); }
  // Throws the 422 answer when any field was wrong.
  void check() const;

 private:
  const json& body_;
  std::vector<FieldError> errors_;
};

}  // namespace quelmora::service
