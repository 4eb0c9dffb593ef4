/*
 * Checks the cash settings an owner sends: three peso amounts read through one table, a day count
 * for the safe alert and an on/off switch for blind closing. is_cash_setting tells whether a name
 * is one of these five. read_cash_settings copies only the present, valid values into a new object
 * and turns each bad one into a Spanish field error.
 */
#include "cash/cash_settings.hpp"

namespace quelmora::service {

namespace {
// Each row pairs a setting name with the message for a value that is not a whole peso amount of 0
// or more. The same message is passed twice to required_pesos.
constexpr const char* kAmounts[][2] = {
    {"cash_tolerance_amount", "La diferencia tolerada tiene que ser un monto de 0 o más, en pesos sin decimales."},
    {"cash_difference_alert_threshold",
     "La diferencia que genera un aviso tiene que ser un monto de 0 o más, en pesos sin decimales."},
    {"cash_safe_alert_amount",
     "El monto de aviso de la caja fuerte tiene que ser de 0 o más, en pesos sin decimales."},
};
}  // namespace

bool is_cash_setting(std::string_view name) {
  for (const auto& a : kAmounts) {
    if (name == a[0]) return true;
  }
  return name == "cash_safe_alert_days" || name == "cash_blind_close";
}

json read_cash_settings(const json& body, BodyFields& fields) {
  json out = json::object();
  for (const auto& [name, message] : kAmounts) {
    // A setting absent from the body is left out of the answer, so the stored value stays when the
    // answer is merged.
    if (!body.contains(name)) continue;
    // A setting is never null: it has its default until it is changed.
    if (const auto v = fields.required_pesos(name, 0, message, message)) out[name] = *v;
  }
  if (body.contains("cash_safe_alert_days")) {
    const json& v = body["cash_safe_alert_days"];
    // Only a JSON integer from 1 to 365 passes. A float such as 7.0, a string or 0 becomes an
    // error.
    if (v.is_number_integer() && v.get<std::int64_t>() >= 1 && v.get<std::int64_t>() <= 365) {
      out["cash_safe_alert_days"] = v.get<std::int64_t>();
    } else {
      fields.add_error("cash_safe_alert_days", "Los días sin llevar nada al banco deben estar entre 1 y 365.");
    }
  }
  if (body.contains("cash_blind_close")) {
    const json& v = body["cash_blind_close"];
    // Only a JSON boolean counts; 1 or "true" is rejected.
    if (v.is_boolean()) {
      out["cash_blind_close"] = v.get<bool>();
    } else {
      fields.add_error("cash_blind_close", "Contar sin ver el esperado se enciende o se apaga: debe ser sí o no.");
    }
  }
  return out;
}

}  // namespace quelmora::service
