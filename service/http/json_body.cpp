/*
 * Parses request bodies as JSON and reads typed fields out of an object body. parse_json_body
 * turns malformed or too deeply nested input into 400 text errors. BodyFields keeps a reference to
 * the parsed body, so the json must outlive it. Each reader records a ["body", name] error instead
 * of throwing and returns an empty string or nothing. Callers should read every field, then call
 * check(), which throws all the gathered problems as one 422, before using any value.
 */
#include "http/json_body.hpp"

#include "common/checked_numbers.hpp"
#include "common/plain_text.hpp"

namespace quelmora::service {

namespace {

// Deep enough for any real body; shallow enough that walking a parsed body (dump, compare)
// can never exhaust the stack.
constexpr int kMaxDepth = 64;

// Thrown from the parser callback to stop parsing as soon as the depth limit is passed. Its own
// type keeps it out of the json::exception handler, so it gets its own message.
struct TooDeep {};

}  // namespace

json parse_json_body(const httplib::Request& req) {
  // A body of only spaces, tabs and line breaks counts as empty and yields {}.
  if (req.body.find_first_not_of(" \t\r\n") == std::string::npos) return json::object();
  try {
    // The callback gets the current depth at each parse event, so a body nested 65 levels deep is
    // refused before it is fully built.
    return json::parse(req.body, [](int depth, json::parse_event_t, json&) {
      if (depth > kMaxDepth) throw TooDeep{};
      return true;
    });
  } catch (const TooDeep&) {
    throw text_error(400, "El cuerpo de la solicitud tiene demasiados niveles anidados.");
  } catch (const json::exception&) {
    throw text_error(400, texts::kMalformedJson);
  }
}

json parse_object_body(const httplib::Request& req) {
  json body = parse_json_body(req);
  if (!body.is_object()) throw text_error(400, texts::kNotAnObject);
  return body;
}

const json* BodyFields::raw(std::string_view name) const {
  auto it = body_.find(name);
  return it == body_.end() ? nullptr : &*it;
}

std::string BodyFields::required_text(std::string_view name, std::string missing_message) {
  const json* v = raw(name);
  // An absent key, a null or a text that is blank after trimming all give missing_message; a
  // number or an object gives the type message instead.
  if (!v || v->is_null()) {
    add_error(name, std::move(missing_message));
    return {};
  }
  if (!v->is_string()) {
    add_error(name, "Debe ser un texto.");
    return {};
  }
  std::string text = trimmed(v->get_ref<const std::string&>());
  if (text.empty()) add_error(name, std::move(missing_message));
  return text;
}

std::string BodyFields::required_secret(std::string_view name, std::string missing_message) {
  const json* v = raw(name);
  // Unlike required_text, nothing is trimmed: " abc " is kept as typed and "   " is a valid
  // secret. Only the exact empty string counts as missing.
  if (!v || v->is_null() || (v->is_string() && v->get_ref<const std::string&>().empty())) {
    add_error(name, std::move(missing_message));
    return {};
  }
  if (!v->is_string()) {
    add_error(name, "Debe ser un texto.");
    return {};
  }
  return v->get<std::string>();
}

std::optional<std::string> BodyFields::optional_text(std::string_view name) {
  const json* v = raw(name);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) {
    add_error(name, "Debe ser un texto.");
    return std::nullopt;
  }
  std::string text = trimmed(v->get_ref<const std::string&>());
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::int64_t> BodyFields::optional_int(std::string_view name) {
  const json* v = raw(name);
  if (!v || v->is_null()) return std::nullopt;
  // Unsigned values above INT64_MAX cannot fit and are refused. Floats such as 3.0 are not
  // number_integer, so they are refused too.
  if (v->is_number_integer() && !(v->is_number_unsigned() && v->get<std::uint64_t>() > INT64_MAX)) {
    return v->get<std::int64_t>();
  }
  add_error(name, "Debe ser un número entero.");
  return std::nullopt;
}

std::optional<bool> BodyFields::optional_bool(std::string_view name) {
  const json* v = raw(name);
  if (!v || v->is_null()) return std::nullopt;
  if (v->is_boolean()) return v->get<bool>();
  add_error(name, "Debe ser verdadero o falso.");
  return std::nullopt;
}

std::optional<std::int64_t> BodyFields::optional_pesos(std::string_view name, std::int64_t minimum,
                                                       std::string message) {
  // A billion pesos is beyond any drawer, safe or setting of a small shop, and far from overflow
  // when amounts are added up.
  constexpr std::int64_t kMostPesosInOneField = 1'000'000'000;
  const json* v = raw(name);
  if (!v || v->is_null()) return std::nullopt;
  // Written as a whole number: 2000.0 is refused here, as a peso field never sends one.
  if (v->is_number_integer()) {
    // whole_number applies both the lower bound and the ceiling; when it returns nothing, the
    // shared message below is recorded.
    if (const auto amount = whole_number(*v, minimum, kMostPesosInOneField)) return amount;
  }
  // Floats, texts, booleans and integers out of range all end here with the same message.
  add_error(name, std::move(message));
  return std::nullopt;
}

std::optional<std::int64_t> BodyFields::required_pesos(std::string_view name, std::int64_t minimum,
                                                       std::string missing_message, std::string message) {
  const json* v = raw(name);
  // Only presence is checked here, and the rest is left to optional_pesos, so a present but wrong
  // value gets message, not missing_message.
  if (!v || v->is_null()) {
    add_error(name, std::move(missing_message));
    return std::nullopt;
  }
  return optional_pesos(name, minimum, std::move(message));
}

void BodyFields::add_error(json loc, std::string message) { errors_.push_back({std::move(loc), std::move(message)}); }

void BodyFields::add_error(std::string_view name, std::string message) {
  // A top-level field's loc is ["body", name]; errors in nested fields pass a full loc to the
  // other overload.
  add_error(json::array({"body", std::string(name)}), std::move(message));
}

void BodyFields::check() const {
  // Throws a 422 listing the errors in the order they were added; with no errors, nothing is
  // thrown.
  if (!errors_.empty()) throw field_errors(errors_);
}

}  // namespace quelmora::service
