#include "selling/cart_pricing.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "common/email_address.hpp"
#include "common/money.hpp"

namespace quelmora::service {

namespace {

constexpr std::int64_t kOpenLineMax = 4'000'000;
constexpr std::size_t kMaxItems = 500;

struct Discount {
  double value = 0;
  bool percent = false;
};

// Reads discount_value / discount_type at `prefix` (the body or one item).
Discount read_discount(const json& where, std::vector<FieldError>& errors, const json& loc) {
  Discount d;
  if (const auto v = where.find("discount_value"); v != where.end() && !v->is_null()) {
    if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() < 0) {
      json l = loc;
      l.push_back("discount_value");
      errors.push_back({l, "El descuento debe ser un número mayor o igual a cero."});
    } else {
      d.value = v->get<double>();
    }
  }
  if (const auto t = where.find("discount_type"); t != where.end() && !t->is_null()) {
    if (*t == "percent") {
      d.percent = true;
    } else if (*t != "amount") {
      json l = loc;
      l.push_back("discount_type");
      errors.push_back({l, "El tipo de descuento debe ser \"amount\" o \"percent\"."});
    }
  }
  if (!d.percent && d.value != std::floor(d.value)) {
    json l = loc;
    l.push_back("discount_value");
    errors.push_back({l, "Un descuento en pesos va sin decimales."});
  }
  return d;
}

struct Product {
  std::string name;
  std::int64_t price;
  bool bulk;
  bool active;
};

std::optional<Product> find_product(Db& db, std::int64_t company_id, std::int64_t id) {
  Stmt s = db.prepare("SELECT name, price, sale_mode = 'bulk', is_active FROM products WHERE id = ? AND company_id = ?");
  s.bind_all(id, company_id);
  if (!s.step()) return std::nullopt;
  return Product{s.text_at(0), s.int_at(1), s.int_at(2) != 0, s.int_at(3) != 0};
}

std::string collapse_blanks(const std::string& text) {
  std::string out;
  bool blank = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::int64_t setting_int(const json& company, const char* key) {
  const auto it = company.find(key);
  return it != company.end() && it->is_number() ? static_cast<std::int64_t>(it->get<double>()) : 0;
}

// What `points` of the linked customer take off a sale of `after` pesos: whole rewards only, paid
// for by the customer's balance, and always leaving at least one peso to pay.
std::int64_t redeemed_points_value(Db& db, const AuthContext& auth, const json& company, const json& body,
                                   std::int64_t points, std::int64_t after) {
  const json loc{"body", "points_redeem"};
  const std::int64_t threshold = setting_int(company, "points_reward_threshold");
  const std::int64_t reward = setting_int(company, "points_reward_value");
  if (company.value("points_enabled", false) != true || threshold <= 0 || reward <= 0) {
    throw field_errors({{loc, "Esta empresa no tiene activo el canje de puntos."}});
  }
  const json& customer = body.contains("customer_id") ? body["customer_id"] : json();
  const auto balance =
      customer.is_number_integer()
          ? db.scalar("SELECT points_balance FROM customers WHERE id = ? AND company_id = ? AND is_active = 1",
                      customer.get<std::int64_t>(), auth.company_id)
          : std::nullopt;
  if (!balance) throw field_errors({{loc, "Para canjear puntos, vincula primero al cliente."}});
  if (points > *balance) throw field_errors({{loc, "El cliente no tiene esos puntos disponibles."}});
  if (points % threshold != 0) {
    throw field_errors({{loc, fmt::format("Los puntos se canjean en premios de {} puntos.", threshold)}});
  }
  const std::int64_t rewards = points / threshold;
  if (after <= 0 || rewards > (after - 1) / reward) {
    throw field_errors({{loc, "El premio no puede cubrir el total de la venta: debe quedar algo por pagar."}});
  }
  return rewards * reward;
}

}  // namespace

std::int64_t discount_of(std::int64_t base, double value, bool percent) {
  if (value <= 0 || base <= 0) return 0;
  if (percent) {
    // Hundredths of a percent, as the counter computes it: a typed 12,5% stays exact.
    const auto hundredths = static_cast<std::int64_t>(std::llround(std::min(value, 100.0) * 100));
    return round_half_away(base * hundredths, 10'000);
  }
  return std::min<std::int64_t>(static_cast<std::int64_t>(value), base);
}

std::int64_t net_of(std::int64_t total) { return round_half_away(total * 100, 119); }

json price_cart(Db& db, const AuthContext& auth, const json& company, const json& body) {
  std::vector<FieldError> errors;
  const auto items_it = body.find("items");
  if (items_it == body.end() || !items_it->is_array() || items_it->empty()) {
    throw field_errors({{json{"body", "items"}, "El carrito está vacío."}});
  }
  if (items_it->size() > kMaxItems) throw field_errors({{json{"body", "items"}, "El carrito tiene demasiadas líneas."}});

  const json& policy_json = company.contains("open_sale_policy") ? company["open_sale_policy"] : json();
  const std::string policy = policy_json.is_string() ? policy_json.get<std::string>() : "disabled";
  const bool owner = auth.role == "owner";
  const json& cashier_max_json = company.contains("open_sale_cashier_max_amount") ? company["open_sale_cashier_max_amount"] : json();
  const std::int64_t cashier_max = cashier_max_json.is_number() ? cashier_max_json.get<std::int64_t>() : 0;

  json lines = json::array();
  std::int64_t subtotal = 0;
  std::int64_t open_total = 0;
  std::vector<std::int64_t> seen_products;
  for (std::size_t i = 0; i < items_it->size(); ++i) {
    const json& item = (*items_it)[i];
    const json loc{"body", "items", i};
    auto at = [&](const char* field) {
      json l = loc;
      l.push_back(field);
      return l;
    };
    if (!item.is_object()) {
      errors.push_back({loc, "Cada línea debe ser un objeto."});
      continue;
    }
    const json& type_json = item.contains("item_type") ? item["item_type"] : json();
    const std::string type = type_json.is_string() ? type_json.get<std::string>() : "";
    if (type == "open") {
      if (policy == "disabled" || (!owner && (policy != "cashier" || cashier_max <= 0))) {
        throw text_error(403, "Esta empresa no permite ventas libres para tu usuario.");
      }
      const std::string description =
          item.contains("description") && item["description"].is_string() ? collapse_blanks(item["description"]) : "";
      const std::size_t chars = count_characters(description);
      if (chars < 3 || chars > 80) errors.push_back({at("description"), "La descripción debe tener entre 3 y 80 caracteres."});
      const json& amount = item.contains("amount") ? item["amount"] : json();
      if (!amount.is_number_integer() || amount.get<std::int64_t>() <= 0 || amount.get<std::int64_t>() > kOpenLineMax) {
        errors.push_back({at("amount"), "El monto debe ser un número entero mayor que 0 y de hasta $4.000.000."});
        continue;
      }
      open_total += amount.get<std::int64_t>();
      subtotal += amount.get<std::int64_t>();
      lines.push_back(json{{"item_type", "open"}, {"description", description}, {"total", amount}});
      continue;
    }
    if (type != "catalog") {
      errors.push_back({at("item_type"), "El tipo de línea debe ser \"catalog\" u \"open\"."});
      continue;
    }
    const json& id = item.contains("product_id") ? item["product_id"] : json();
    if (!id.is_number_integer()) {
      errors.push_back({at("product_id"), "Indica el producto."});
      continue;
    }
    const auto product = find_product(db, auth.company_id, id.get<std::int64_t>());
    if (!product) {
      errors.push_back({at("product_id"), "El producto no existe."});
      continue;
    }
    if (!product->active) {
      errors.push_back({at("product_id"), fmt::format("\"{}\" está archivado. Reactívalo desde Inventario para poder venderlo.",
                                                      product->name)});
      continue;
    }
    if (std::find(seen_products.begin(), seen_products.end(), id.get<std::int64_t>()) != seen_products.end()) {
      errors.push_back({at("product_id"), "El producto ya está en otra línea."});
      continue;
    }
    seen_products.push_back(id.get<std::int64_t>());
    const json& quantity = item.contains("quantity") ? item["quantity"] : json();
    std::int64_t thousandths = 0;
    if (quantity.is_number() && std::isfinite(quantity.get<double>()) && quantity.get<double>() > 0 &&
        quantity.get<double>() < 1e9) {
      const double scaled = quantity.get<double>() * 1000;
      thousandths = std::llround(scaled);
      const bool whole_thousandths = std::fabs(scaled - static_cast<double>(thousandths)) < 1e-6;
      if (!product->bulk && !quantity.is_number_integer()) {
        errors.push_back({at("quantity"), "La cantidad de este producto va en unidades enteras."});
        continue;
      }
      if (!whole_thousandths || thousandths <= 0) {
        errors.push_back({at("quantity"), "La cantidad admite hasta tres decimales."});
        continue;
      }
    } else {
      errors.push_back({at("quantity"), "La cantidad debe ser un número mayor que 0."});
      continue;
    }
    const Discount d = read_discount(item, errors, loc);
    const std::int64_t gross = round_half_away(product->price * thousandths, 1000);
    const std::int64_t discount = discount_of(gross, d.value, d.percent);
    const std::int64_t total = std::max<std::int64_t>(0, gross - discount);
    subtotal += total;
    lines.push_back(json{{"item_type", "catalog"},
                         {"product_id", id},
                         {"quantity", quantity},
                         {"unit_price", product->price},
                         {"gross", gross},
                         {"discount", discount},
                         {"total", total}});
  }
  const Discount global = read_discount(body, errors, json{"body"});
  const json& points = body.contains("points_redeem") ? body["points_redeem"] : json();
  std::int64_t points_redeem = 0;
  if (!points.is_null() && (!points.is_number_integer() || points.get<std::int64_t>() < 0)) {
    errors.push_back({json{"body", "points_redeem"}, "Los puntos deben ser un número entero."});
  } else if (points.is_number_integer()) {
    points_redeem = points.get<std::int64_t>();
  }
  if (!owner && open_total > cashier_max && open_total > 0) {
    errors.push_back({json{"body", "items"},
                      "Las ventas libres de esta venta superan el máximo permitido para vendedores."});
  }
  if (!errors.empty()) throw field_errors(std::move(errors));

  const std::int64_t global_discount = discount_of(subtotal, global.value, global.percent);
  const std::int64_t after = std::max<std::int64_t>(0, subtotal - global_discount);
  const std::int64_t points_discount = points_redeem > 0 ? redeemed_points_value(db, auth, company, body, points_redeem, after) : 0;
  const std::int64_t total = std::max<std::int64_t>(0, after - points_discount);
  const std::int64_t net = net_of(total);
  return json{{"items", std::move(lines)},      {"subtotal", subtotal},       {"global_discount", global_discount},
              {"points_discount", points_discount}, {"total", total},        {"net", net},
              {"iva", total - net}};
}

}  // namespace quelmora::service
