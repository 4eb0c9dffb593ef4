/*
 * Validates the printing part of a company settings body. A rule table gives each accepted key its
 * kind, range, step, nullability, choices and message. read_printing_settings walks the body,
 * skips keys that have no rule, checks each value against its rule, and copies only accepted
 * values, normalized, into the result, while errors go to BodyFields. is_printing_setting consults
 * the same table, and read_printer_name checks a printer name given under any key. A failing key
 * is left out of the output; it does not stop the walk, so every error is reported at once.
 */
#include "printing/settings_fields.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "common/email_address.hpp"
#include "common/plain_text.hpp"

namespace quelmora::service::printing {

namespace {

// Length limits, compared with count_characters on the trimmed text.
constexpr std::size_t kMaxText = 1000;
constexpr std::size_t kMaxPrinterName = 200;
constexpr std::size_t kMaxCategoryName = 120;
constexpr std::size_t kMaxCategoryExceptions = 500;

// The only field names a label list may contain; field_list refuses any other.
constexpr std::array kContentFields{"name", "price", "measurement", "size", "material", "brand", "category"};
// label_size takes its choices from here, because its rule's own choices list is empty.
constexpr std::array kLabelSizes{"medium_50x30",      "rectangular_40x25", "small_38x25",
                                 "small_30x20",       "square_25x25",      "rectangular_60x30",
                                 "large_100x50",      "shipping_100x150",  "a4_avery",
                                 "custom",            "jewelry_butterfly_55x12", "jewelry_barbell_60x10"};

enum class Kind { Boolean, Integer, Number, Text, Choice, Fields, CategoryFields };

// lo, hi and step apply only to Integer and Number. message is used for out-of-range numbers,
// unknown choices and over-long texts. The other failures have fixed messages.
struct Rule {
  const char* name;
  Kind kind;
  double lo = 0, hi = 0, step = 0;  // Integer, Number; step 0: any
  bool nullable = false;
  std::vector<const char*> choices = {};
  const char* message = "";  // what a value out of range is told
};

// Built once, on first call, as a function-local static, so the pointers rule_of returns stay
// valid for the whole run.
const std::vector<Rule>& rules() {
  // The 24..44 range of ticket_line_spacing is widened for 0 only, in the Integer case below, not
  // by this table.
  static const std::vector<Rule> r{
      {"ticket_density", Kind::Choice, 0, 0, 0, false, {"saving", "compact", "normal"},
       "La densidad del ticket debe ser de ahorro, compacta o normal."},
      // 0 keeps the density's spacing.
      {"ticket_line_spacing", Kind::Integer, 24, 44, 1, false, {}, "El interlineado debe estar entre 24 y 44 puntos."},
      {"ticket_paper_width", Kind::Integer, 24, 64, 1, false, {}, "El ancho del papel debe estar entre 24 y 64 columnas."},
      {"ticket_logo_scale", Kind::Integer, 30, 100, 5, false, {},
       "El tamaño del logo debe estar entre 30% y 100%, de 5 en 5."},
      {"ticket_show_business_name", Kind::Boolean},
      {"ticket_show_giro", Kind::Boolean},
      {"ticket_bottom_feed", Kind::Integer, 0, 12, 1, false, {},
       "El espacio antes del corte debe estar entre 0 y 12 líneas."},
      {"auto_print_ticket", Kind::Boolean},
      {"ticket_copies", Kind::Integer, 1, 2, 1, false, {}, "Las copias del ticket deben ser 1 o 2."},
      {"ticket_footer_text", Kind::Text, 0, 0, 0, true, {},
       "El mensaje al pie de la boleta admite hasta 1000 caracteres."},
      {"exchange_show_items", Kind::Boolean},
      {"exchange_policy_text", Kind::Text, 0, 0, 0, true, {}, "La política de cambio admite hasta 1000 caracteres."},
      {"exchange_policy_align", Kind::Choice, 0, 0, 0, false, {"left", "center"},
       "La alineación de la política de cambio debe ser izquierda o centrada."},
      {"exchange_bottom_feed", Kind::Integer, 0, 12, 1, false, {},
       "El espacio antes del corte del ticket de cambio debe estar entre 0 y 12 líneas."},
      {"exchange_validity_days", Kind::Integer, 1, 365, 1, false, {},
       "Los días de validez del cambio deben estar entre 1 y 365."},
      {"exchange_allow_cash_refund", Kind::Boolean},
      {"work_order_footer_text", Kind::Text, 0, 0, 0, true, {},
       "El texto al pie del comprobante de taller admite hasta 1000 caracteres."},
      {"work_order_bottom_feed", Kind::Integer, 0, 12, 1, false, {},
       "El espacio antes del corte del comprobante de taller debe estar entre 0 y 12 líneas."},
      {"label_printer_name", Kind::Text, 0, 0, 0, true, {},
       "El nombre de la impresora de etiquetas admite hasta 200 caracteres."},
      {"label_size", Kind::Choice, 0, 0, 0, false, {}, "Elige uno de los tamaños de etiqueta de la lista."},
      {"label_custom_width_mm", Kind::Number, 5, 200, 0.5, true, {},
       "El ancho de la etiqueta debe estar entre 5 y 200 mm, de 0,5 en 0,5."},
      {"label_custom_height_mm", Kind::Number, 5, 200, 0.5, true, {},
       "El alto de la etiqueta debe estar entre 5 y 200 mm, de 0,5 en 0,5."},
      {"label_default_fields", Kind::Fields},
      {"label_category_overrides", Kind::CategoryFields, 0, 0, 0, true},
      {"label_margin_top_mm", Kind::Number, -10, 10, 0.5, false, {},
       "El margen superior debe estar entre -10 y 10 mm, de 0,5 en 0,5."},
      {"label_margin_bottom_mm", Kind::Number, -10, 10, 0.5, false, {},
       "El margen inferior debe estar entre -10 y 10 mm, de 0,5 en 0,5."},
      {"label_margin_left_mm", Kind::Number, -10, 10, 0.5, false, {},
       "El margen izquierdo debe estar entre -10 y 10 mm, de 0,5 en 0,5."},
      {"label_margin_right_mm", Kind::Number, -10, 10, 0.5, false, {},
       "El margen derecho debe estar entre -10 y 10 mm, de 0,5 en 0,5."},
      {"label_face_a_scale", Kind::Number, 0.2, 2.0, 0.05, false, {},
       "La escala de la cara A debe estar entre 20% y 200%, de 5 en 5."},
      {"label_face_b_scale", Kind::Number, 0.2, 2.0, 0.05, false, {},
       "La escala de la cara B debe estar entre 20% y 200%, de 5 en 5."},
      {"label_barcode_text_position", Kind::Choice, 0, 0, 0, false, {"above", "below", "hidden"},
       "El número del código de barras va arriba, abajo o no se muestra."},
  };
  return r;
}

// Linear search by exact name. nullptr means the key is not a printing setting.
const Rule* rule_of(std::string_view name) {
  for (const auto& r : rules()) {
    if (name == r.name) return &r;
  }
  return nullptr;
}

// Accepts a value only at lo + k*step for a whole k, allowing 1e-6 in k for floating error.
// Example with lo 0.2 and step 0.05: 0.35 gives k = 3 and passes; 0.37 gives k = 3.4 and fails. A
// step of 0 or less accepts any value.
bool on_step(double value, double lo, double step) {
  if (step <= 0) return true;
  const double k = (value - lo) / step;
  return std::fabs(k - std::round(k)) < 1e-6;
}

// Field lists travel as given (order is the order ticked); unknown or repeated fields are refused.
std::optional<json> field_list(const json& value, const json& loc, BodyFields& fields) {
  // Anything other than an array is refused as a whole, with one error at the key.
  if (!value.is_array()) {
    fields.add_error(loc, "Debe ser una lista de campos de la etiqueta.");
    return std::nullopt;
  }
  json out = json::array();
  std::set<std::string> seen;
  bool ok = true;
  // Every element is checked, so each bad one gets its own error at body, key, index. The list is
  // returned only when none failed.
  for (std::size_t i = 0; i < value.size(); ++i) {
    json at = loc;
    at.push_back(i);
    const json& f = value[i];
    const bool known = f.is_string() && std::find(kContentFields.begin(), kContentFields.end(),
                                                  f.get_ref<const std::string&>()) != kContentFields.end();
    if (!known) {
      fields.add_error(at, "Ese campo de la etiqueta no existe.");
      ok = false;
    } else if (!seen.insert(f.get<std::string>()).second) {
      fields.add_error(at, "Ese campo de la etiqueta está repetido.");
      ok = false;
    } else {
      out.push_back(f);
    }
  }
  return ok ? std::optional<json>(out) : std::nullopt;
}

}  // namespace

bool is_printing_setting(std::string_view name) { return rule_of(name) != nullptr; }

// A missing or null value gives null with no error, and a non-string gives null with an error.
// Otherwise the text is trimmed, an over-long name adds the caller's message, and blank text
// becomes null.
json read_printer_name(BodyFields& fields, std::string_view name, const char* too_long_message) {
  const json* v = fields.raw(name);
  if (v == nullptr || v->is_null()) return nullptr;
  if (!v->is_string()) {
    fields.add_error(name, "Debe ser un texto.");
    return nullptr;
  }
  const std::string text = trimmed(v->get<std::string>());
  if (count_characters(text) > kMaxPrinterName) fields.add_error(name, too_long_message);
  return text.empty() ? json(nullptr) : json(text);
}

json read_printing_settings(const json& body, BodyFields& fields) {
  json out = json::object();
  // Keys with no rule are skipped silently, so the same body can carry settings that other readers
  // handle.
  for (const auto& [key, value] : body.items()) {
    const Rule* rule = rule_of(key);
    if (rule == nullptr) continue;
    const json loc = json::array({"body", key});
    // Null is stored only for nullable rules: the three texts, the printer name, the custom sizes
    // and the category overrides. Every other rule refuses it.
    if (value.is_null()) {
      if (rule->nullable) {
        out[key] = nullptr;
      } else {
        fields.add_error(loc, "Este campo no puede quedar vacío.");
      }
      continue;
    }
    switch (rule->kind) {
      case Kind::Boolean:
        if (value.is_boolean()) {
          out[key] = value;
        } else {
          fields.add_error(loc, "Debe ser verdadero o falso.");
        }
        break;
      case Kind::Integer: {
        // A JSON float such as 12.5 is refused here, before any range check.
        if (!value.is_number_integer()) {
          fields.add_error(loc, "Debe ser un número entero.");
          break;
        }
        const auto n = value.get<std::int64_t>();
        // 0 for line spacing skips both the range and the step check.
        const bool density_spacing = key == "ticket_line_spacing" && n == 0;
        if (!density_spacing && (n < rule->lo || n > rule->hi || !on_step(static_cast<double>(n), rule->lo, rule->step))) {
          fields.add_error(loc, rule->message);
        } else {
          out[key] = n;
        }
        break;
      }
      case Kind::Number: {
        if (!value.is_number()) {
          fields.add_error(loc, "Debe ser un número.");
          break;
        }
        const double n = value.get<double>();
        // NaN and infinities are refused. The 1e-9 margin at each end lets a bound parsed with a
        // tiny floating error still pass.
        if (!std::isfinite(n) || n < rule->lo - 1e-9 || n > rule->hi + 1e-9 || !on_step(n, rule->lo, rule->step)) {
          fields.add_error(loc, rule->message);
        } else {
          // Stored on its step exactly (0.35, not 0.35000000000000003).
          const double stepped = rule->lo + std::round((n - rule->lo) / rule->step) * rule->step;
          const double clean = std::round(stepped * 1000) / 1000;
          // A whole result such as 5.0 is stored as the integer 5.
          if (clean == std::floor(clean)) {
            out[key] = static_cast<std::int64_t>(clean);
          } else {
            out[key] = clean;
          }
        }
        break;
      }
      case Kind::Text: {
        if (!value.is_string()) {
          fields.add_error(loc, "Debe ser un texto.");
          break;
        }
        const std::string text = trimmed(value.get<std::string>());
        // The printer name is limited to 200; every other text is limited to 1000.
        const std::size_t limit = key == "label_printer_name" ? kMaxPrinterName : kMaxText;
        if (count_characters(text) > limit) {
          fields.add_error(loc, rule->message);
        } else {
          // Blank text after trimming is stored as null, so sending spaces clears the setting.
          out[key] = text.empty() ? json(nullptr) : json(text);
        }
        break;
      }
      case Kind::Choice: {
        const auto& list = key == "label_size" ? std::vector<const char*>(kLabelSizes.begin(), kLabelSizes.end())
                                               : rule->choices;
        // A non-string value never matches, so it gets the rule's message rather than a type
        // error.
        const bool known = value.is_string() && std::any_of(list.begin(), list.end(), [&](const char* c) {
                             return value.get_ref<const std::string&>() == c;
                           });
        if (known) {
          out[key] = value;
        } else {
          fields.add_error(loc, rule->message);
        }
        break;
      }
      case Kind::Fields:
        // If any element failed, nothing is stored for this key.
        if (auto list = field_list(value, loc, fields)) out[key] = *list;
        break;
      case Kind::CategoryFields: {
        // The value must be an object with at most 500 categories; otherwise the whole value is
        // refused with one error.
        if (!value.is_object() || value.size() > kMaxCategoryExceptions) {
          fields.add_error(loc, "Las excepciones por categoría deben indicar los campos de cada categoría.");
          break;
        }
        json map = json::object();
        bool ok = true;
        for (const auto& [category, list] : value.items()) {
          json at = loc;
          at.push_back(category);
          // A blank or over-long category name is refused. The remaining categories are still
          // checked, so all errors are reported together.
          if (trimmed(category).empty() || count_characters(category) > kMaxCategoryName) {
            fields.add_error(at, "El nombre de la categoría no es válido.");
            ok = false;
            continue;
          }
          if (auto checked = field_list(list, at, fields)) {
            map[category] = *checked;
          } else {
            ok = false;
          }
        }
        // No exception left is stored as none at all.
        if (ok) out[key] = map.empty() ? json(nullptr) : map;
        break;
      }
    }
  }
  // The result holds only accepted keys. The caller must check fields for errors before storing
  // it.
  return out;
}

}  // namespace quelmora::service::printing
