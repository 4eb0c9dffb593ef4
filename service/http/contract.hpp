#pragma once

// How every /api answer looks. Errors carry `detail` in exactly one of three forms, each made by
// one helper below: a text shown as is, a list of field errors ({loc, msg}), or an object
// with message, error_code and reason (and fields of its own where the client acts on them).
// Handlers throw ApiError; the request wrapper answers it.

#include <httplib.h>

#include <exception>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quelmora::service {

using json = nlohmann::json;

namespace texts {
inline constexpr const char* kNotFound = "No encontrado.";
inline constexpr const char* kMethodNotAllowed = "Método no permitido para esta dirección.";
inline constexpr const char* kInternalError = "Error interno del servicio.";
inline constexpr const char* kTooLarge = "La solicitud es demasiado grande.";
inline constexpr const char* kBadRequest = "La solicitud no es válida.";
inline constexpr const char* kMalformedJson = "El cuerpo de la solicitud no es un JSON válido.";
inline constexpr const char* kNotAnObject = "El cuerpo de la solicitud debe ser un objeto JSON.";
}  // namespace texts

class ApiError : public std::exception {
 public:
  ApiError(int status, json detail);
  int status() const { return status_; }
  const json& detail() const { return detail_; }
  const char* what() const noexcept override { return summary_.c_str(); }

  // Extra headers for the answer (WWW-Authenticate, Allow).
  ApiError& with_header(std::string name, std::string value);
  const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }

 private:
  int status_;
  json detail_;
  std::string summary_;
  std::vector<std::pair<std::string, std::string>> headers_;
};

// A field path: `loc` ends with the field's name, e.g. {"body", "email"} or {"body", "items", 0}.
struct FieldError {
  json loc;
  std::string msg;
};

// The three forms.
ApiError text_error(int status, std::string text);
ApiError field_errors(std::vector<FieldError> errors, int status = 422);
ApiError coded_error(int status, std::string message, std::string error_code, std::string reason);
// The same with more fields beside those three (e.g. the lines of a cart a conflict is about);
// `extra` is an object and cannot replace them.
ApiError coded_error(int status, std::string message, std::string error_code, std::string reason, json extra);

void send_json(httplib::Response& res, int status, const json& body);
void send_error(httplib::Response& res, const ApiError& error);

// The plain-text answer a status gets when no handler wrote a body of its own.
std::string default_error_text(int status);

}  // namespace quelmora::service
