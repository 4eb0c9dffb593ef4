/*
 * Builds the JSON shapes of /api answers and writes them into httplib responses. ApiError holds a
 * status, a JSON detail and extra headers, and its what() text is built once in the constructor.
 * The helper functions build the three detail shapes. send_error copies the error's headers onto
 * the response, then writes {"detail": ...} through send_json.
 */
#include "http/contract.hpp"

#include <fmt/format.h>

namespace quelmora::service {

// summary_ is declared after status_ and detail_, so it is built after them, and it must read
// detail_ because the parameter detail has been moved from. Bad UTF-8 is replaced so that dump
// does not throw.
ApiError::ApiError(int status, json detail)
    : status_(status),
      detail_(std::move(detail)),
      summary_(fmt::format("{} {}", status_, detail_.dump(-1, ' ', false, json::error_handler_t::replace))) {}

ApiError& ApiError::with_header(std::string name, std::string value) {
  headers_.emplace_back(std::move(name), std::move(value));
  // Returns *this so a throw can chain it, as in throw text_error(401,
  // ...).with_header("WWW-Authenticate", ...).
  return *this;
}

ApiError text_error(int status, std::string text) { return ApiError(status, json(std::move(text))); }

ApiError field_errors(std::vector<FieldError> errors, int status) {
  json list = json::array();
  // Each entry becomes {"loc": [...], "msg": "..."}; an empty list still gives an error whose
  // detail is [].
  for (auto& e : errors) list.push_back({{"loc", std::move(e.loc)}, {"msg", std::move(e.msg)}});
  return ApiError(status, std::move(list));
}

ApiError coded_error(int status, std::string message, std::string error_code, std::string reason) {
  return ApiError(status, json{{"message", std::move(message)},
                               {"error_code", std::move(error_code)},
                               {"reason", std::move(reason)}});
}

ApiError coded_error(int status, std::string message, std::string error_code, std::string reason, json extra) {
  json detail = json::object();
  // The extra fields are copied first and the three standard fields written after them, so an
  // extra key named "message", "error_code" or "reason" is overwritten.
  for (auto& [name, value] : extra.items()) detail[name] = std::move(value);
  detail["message"] = std::move(message);
  detail["error_code"] = std::move(error_code);
  detail["reason"] = std::move(reason);
  return ApiError(status, std::move(detail));
}

void send_json(httplib::Response& res, int status, const json& body) {
  res.status = status;
  // Replacing bad bytes keeps one odd stored text from turning every later answer into a 500.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void send_error(httplib::Response& res, const ApiError& error) {
  for (const auto& [name, value] : error.headers()) res.set_header(name, value);
  send_json(res, error.status(), json{{"detail", error.detail()}});
}

std::string default_error_text(int status) {
  switch (status) {
    case 400: return texts::kBadRequest;
    case 404: return texts::kNotFound;
    case 405: return texts::kMethodNotAllowed;
    case 408: return "La solicitud tardó demasiado. Vuelve a intentarlo.";
    case 411: return "La solicitud debe indicar el largo de su contenido.";
    case 413: return texts::kTooLarge;
    case 414: return "La dirección de la solicitud es demasiado larga.";
    case 415: return "El servicio no acepta contenido comprimido.";
    case 416: return "El rango pedido no es válido.";
    case 500: return texts::kInternalError;
    // Any status without a case gets a generic text naming its code: 503 gives "La solicitud falló
    // (código 503).".
    default: return fmt::format("La solicitud falló (código {}).", status);
  }
}

}  // namespace quelmora::service
