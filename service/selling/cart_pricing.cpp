/*
 * Prices a cart from the company's own catalogue rows and settings, never from client amounts:
 * each line is checked and priced in whole pesos, then the global discount, the points redemption
 * and the split into net and IVA follow. Most field problems are gathered in one list and thrown
 * together once every line has been read, while a forbidden open line (403), an empty or oversized
 * cart and every points-redemption problem throw at once. price_cart_lines builds the PricedCart
 * that price_cart turns into the quote's JSON. discount_of and net_of are the shared rounding
 * steps.
 */
#include "selling/cart_pricing.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

#include "common/checked_numbers.hpp"
#include "common/company_settings.hpp"
#include "common/email_address.hpp"
#include "common/money.hpp"
#include "common/money_text.hpp"

namespace quelmora::service {

namespace {

// The largest open line, matching the $4.000.000 in the amount error.
constexpr std::int64_t kOpenLineMax = 4'000'000;
constexpr std::size_t kMaxItems = 500;
// More points than any programme hands out; the balance is the real limit.
constexpr std::int64_t kMaxPoints = 1'000'000'000;

// Copies the location and appends the field: ["body","items",2] with "quantity" gives
// ["body","items",2,"quantity"].
json with(json loc, const char* field) {
  loc.push_back(field);
  return loc;
}

// value is the discount as typed: a percentage or whole pesos, depending on percent.
struct Discount {
  double value = 0;
  bool percent = false;
};

// Reads discount_value / discount_type of the body or of one item (`loc`). A percentage above 100
// takes everything, as the counter computes it; an amount is whole pesos.
Discount read_discount(const json& where, std::vector<FieldError>& errors, const json& loc) {
  Discount d;
  // An absent or null type means an amount. An unknown type records an error but the value is
  // still checked as an amount.
  if (const auto t = where.find("discount_type"); t != where.end() && !t->is_null()) {
    if (*t == "percent") {
      d.percent = true;
    } else if (*t != "amount") {
      errors.push_back({with(loc, "discount_type"), "El tipo de descuento debe ser \"amount\" o \"percent\"."});
    }
  }
  const auto v = where.find("discount_value");
  if (v == where.end() || v->is_null()) return d;
  // A percentage accepts any number from 0 to kMaxPesos; discount_of caps it at 100 when applied.
  if (d.percent) {
    if (const auto value = bounded_number(*v, 0, static_cast<double>(kMaxPesos))) {
      d.value = *value;
    } else {
      errors.push_back({with(loc, "discount_value"), "El descuento debe ser un porcentaje mayor o igual a cero."});
    }
  } else if (const auto pesos_off = whole_number(*v, 0, kMaxPesos)) {
    d.value = static_cast<double>(*pesos_off);
  } else {
    // A number in range that is not whole gets the "sin decimales" message; anything else, such as
    // a negative or a string, gets the range message.
    errors.push_back({with(loc, "discount_value"),
                      bounded_number(*v, 0, static_cast<double>(kMaxPesos))
                          ? "Un descuento en pesos va sin decimales."
                          : fmt::format("El descuento debe ser un monto entre $0 y {}.", pesos(kMaxPesos))});
  }
  return d;
}

struct Product {
  std::string name;
  std::int64_t price;
  bool bulk;
  bool active;
  bool tracks_stock;
  std::string sale_unit;
};

// Filtered by company_id, so another company's product reads as not found. A NULL sale_unit reads
// as "kg".
std::optional<Product> find_product(Db& db, std::int64_t company_id, std::int64_t id) {
  Stmt s = db.prepare(
      "SELECT name, price, sale_mode = 'bulk', is_active, track_stock, COALESCE(sale_unit, 'kg') FROM products "
      "WHERE id = ? AND company_id = ?");
  s.bind_all(id, company_id);
  if (!s.step()) return std::nullopt;
  return Product{s.text_at(0), s.int_at(1), s.int_at(2) != 0, s.int_at(3) != 0, s.int_at(4) != 0, s.text_at(5)};
}

// Drops leading and trailing blanks and turns each inner run of spaces, tabs or line breaks into
// one space: "  Caja \t grande \n" gives "Caja grande". A pending space is only written before a
// following character, so trailing blanks never reach the output.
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

// What `points` of the linked customer take off a sale of `after` pesos: whole rewards only, paid
// for by the customer's balance, and always leaving at least one peso to pay.
std::int64_t redeemed_points_value(Db& db, const AuthContext& auth, const json& company, const json& body,
                                   std::int64_t points, std::int64_t after) {
  const json loc{"body", "points_redeem"};
  // Both settings default to 0, and zero or negative values count as a disabled programme.
  const std::int64_t threshold = setting_whole(company, "points_reward_threshold", 0);
  const std::int64_t reward = setting_whole(company, "points_reward_value", 0);
  if (!setting_flag(company, "points_enabled", false) || threshold <= 0 || reward <= 0) {
    throw field_errors({{loc, "Esta empresa no tiene activo el canje de puntos."}});
  }
  // Only an integer customer_id is looked up, and only among active customers of the caller's
  // company; anything else reads as no linked customer.
  const json& customer = body.contains("customer_id") ? body["customer_id"] : json();
  const auto balance =
      customer.is_number_integer()
          ? db.scalar("SELECT points_balance FROM customers WHERE id = ? AND company_id = ? AND is_active = 1",
                      customer.get<std::int64_t>(), auth.company_id)
          : std::nullopt;
  if (!balance) throw field_errors({{loc, "Para canjear puntos, vincula primero al cliente."}});
  if (points > *balance) throw field_errors({{loc, "El cliente no tiene esos puntos disponibles."}});
  // With a threshold of 100, 250 points are rejected and 300 points are 3 rewards.
  if (points % threshold != 0) {
    throw field_errors({{loc, fmt::format("Los puntos se canjean en premios de {} puntos.", threshold)}});
  }
  const std::int64_t rewards = points / threshold;
  // Compared by division so rewards × reward is never computed before it is known to fit. With
  // after 5000 and reward 1000, 4999 / 1000 allows 4 rewards and leaves 1000 to pay. With after
  // 4000, only 3 are allowed.
  if (after <= 0 || rewards > (after - 1) / reward) {
    throw field_errors({{loc, "El premio no puede cubrir el total de la venta: debe quedar algo por pagar."}});
  }
  // rewards × reward < after, so it fits.
  return rewards * reward;
}

std::string too_large_line() {
  return fmt::format("El monto de esta línea supera el máximo de {}: revisa la cantidad.", pesos(kMaxPesos));
}

}  // namespace

// !(value > 0) also turns NaN, zero and negative values into no discount. A percentage becomes
// hundredths divided by 10,000 through round_half_away: 12.5% of 1990 is 1990 × 1250 = 2,487,500,
// giving 248.75 and then 249. A multiplication that overflows throws.
std::int64_t discount_of(std::int64_t base, double value, bool percent) {
  if (!(value > 0) || base <= 0) return 0;
  if (percent) {
    // Hundredths of a percent, as the counter computes it: a typed 12,5% stays exact.
    const auto hundredths = static_cast<std::int64_t>(std::llround(std::min(value, 100.0) * 100));
    const auto scaled = checked_mul(base, hundredths);
    if (!scaled) throw std::overflow_error("discount_of: base too large");
    return round_half_away(*scaled, 10'000);
  }
  // Compared as a double first: an amount beyond the base is never turned into an integer.
  if (value >= static_cast<double>(base)) return base;
  return static_cast<std::int64_t>(value);
}

// Divides total × 100 by 119 with round_half_away: 11900 gives 10000, and 1000 gives 840.34, so
// 840.
std::int64_t net_of(std::int64_t total) {
  const auto scaled = checked_mul(total, 100);
  if (!scaled) throw std::overflow_error("net_of: total too large");
  return round_half_away(*scaled, 119);
}

PricedCart price_cart_lines(Db& db, const AuthContext& auth, const json& company, const json& body) {
  std::vector<FieldError> errors;
  const auto items_it = body.find("items");
  // A missing, non-array or empty items value fails at once, before any line is read.
  if (items_it == body.end() || !items_it->is_array() || items_it->empty()) {
    throw field_errors({{json{"body", "items"}, "El carrito está vacío."}});
  }
  if (items_it->size() > kMaxItems)
    throw field_errors({{json{"body", "items"}, "El carrito tiene demasiadas líneas."}});

  // An absent or non-string policy counts as "disabled". The cashier cap defaults to 0, which
  // blocks open lines for anyone but the owner.
  const json& policy_json = company.contains("open_sale_policy") ? company["open_sale_policy"] : json();
  const std::string policy = policy_json.is_string() ? policy_json.get<std::string>() : "disabled";
  const bool owner = auth.role == "owner";
  const std::int64_t cashier_max = setting_whole(company, "open_sale_cashier_max_amount", 0);

  PricedCart cart;
  std::int64_t subtotal = 0;
  std::int64_t open_total = 0;
  // Product ids already priced; each later line with the same product is rejected.
  std::vector<std::int64_t> seen_products;
  for (std::size_t i = 0; i < items_it->size(); ++i) {
    const json& item = (*items_it)[i];
    const json loc{"body", "items", i};
    const auto at = [&](const char* field) { return with(loc, field); };
    if (!item.is_object()) {
      errors.push_back({loc, "Cada línea debe ser un objeto."});
      continue;
    }
    const json& type_json = item.contains("item_type") ? item["item_type"] : json();
    const std::string type = type_json.is_string() ? type_json.get<std::string>() : "";
    if (type == "open") {
      // "disabled" forbids open lines for everyone. A non-owner needs the "cashier" policy and a
      // positive cap. This throws 403 at once and drops any errors gathered so far.
      if (policy == "disabled" || (!owner && (policy != "cashier" || cashier_max <= 0))) {
        throw text_error(403, "Esta empresa no permite ventas libres para tu usuario.");
      }
      const std::string description =
          item.contains("description") && item["description"].is_string() ? collapse_blanks(item["description"]) : "";
      const std::size_t chars = count_characters(description);
      // Counted in characters, not bytes, after the blanks are collapsed.
      if (chars < 3 || chars > 80)
        errors.push_back({at("description"), "La descripción debe tener entre 3 y 80 caracteres."});
      const auto amount = whole_number(item.value("amount", json()), 1, kOpenLineMax);
      if (!amount) {
        errors.push_back({at("amount"), "El monto debe ser un número entero mayor que 0 y de hasta $4.000.000."});
        // A description error alone does not skip the line, but it still makes the whole cart fail
        // at the end.
        continue;
      }
      open_total += *amount;
      subtotal += *amount;
      PricedLine line;
      line.open = true;
      line.name = description;
      line.unit_price = line.gross = line.total = *amount;
      cart.lines.push_back(std::move(line));
      continue;
    }
    if (type != "catalog") {
      errors.push_back({at("item_type"), "El tipo de línea debe ser \"catalog\" u \"open\"."});
      continue;
    }
    // Any whole number from 1 upward is accepted as an id; existence is checked in the next step.
    const auto id = whole_number(item.value("product_id", json()), 1, std::numeric_limits<std::int64_t>::max());
    if (!id) {
      errors.push_back({at("product_id"), "Indica el producto."});
      continue;
    }
    const auto product = find_product(db, auth.company_id, *id);
    if (!product) {
      errors.push_back({at("product_id"), "El producto no existe."});
      continue;
    }
    if (!product->active) {
      errors.push_back(
          {at("product_id"),
           fmt::format("\"{}\" está archivado. Reactívalo desde Inventario para poder venderlo.", product->name)});
      continue;
    }
    if (std::find(seen_products.begin(), seen_products.end(), *id) != seen_products.end()) {
      errors.push_back({at("product_id"), "El producto ya está en otra línea."});
      continue;
    }
    // Recorded only after the product is found and active, so an archived or missing product does
    // not block a later line with the same id.
    seen_products.push_back(*id);
    const json& quantity = item.contains("quantity") ? item["quantity"] : json();
    // The quantity in thousandths, up to kMaxLineQuantity. If it fails, a positive number in range
    // failed only on decimals; zero, negatives, strings and oversized values get the range
    // message.
    const auto thousandths = thousandths_of(quantity, kMaxLineQuantity);
    if (!thousandths) {
      const bool in_range = bounded_number(quantity, 0, static_cast<double>(kMaxLineQuantity)).value_or(0) > 0;
      errors.push_back({at("quantity"), !in_range
                                            ? fmt::format("La cantidad debe ser un número mayor que 0 y de hasta {}.",
                                                          pesos(kMaxLineQuantity).substr(1))
                                            : "La cantidad admite hasta tres decimales."});
      continue;
    }
    // 2.5 units gives 2500 thousandths and is rejected for a unit product; 3 gives 3000 and
    // passes.
    if (!product->bulk && *thousandths % 1000 != 0) {
      errors.push_back({at("quantity"), "La cantidad de este producto va en unidades enteras."});
      continue;
    }
    // Read before the size check, so discount errors are recorded even when the line is rejected
    // for its amount.
    const Discount d = read_discount(item, errors, loc);
    // A price of 2990 and 1.250 kg give 2990 × 1250 = 3,737,500, which rounds to a gross of 3738.
    // A negative price, an overflowing product or a gross above kMaxPesos rejects the line.
    const auto scaled = checked_mul(product->price, *thousandths);
    if (product->price < 0 || !scaled || round_half_away(*scaled, 1000) > kMaxPesos) {
      errors.push_back({at("quantity"), too_large_line()});
      continue;
    }
    PricedLine line;
    line.product_id = *id;
    line.name = product->name;
    line.bulk = product->bulk;
    line.sale_unit = product->sale_unit;
    line.tracks_stock = product->tracks_stock;
    line.sent_quantity = quantity;
    // Bulk products keep thousandths of the sale unit; unit products store whole units (3000
    // becomes 3).
    line.quantity = product->bulk ? *thousandths : *thousandths / 1000;
    line.discount_value = d.value;
    line.percent = d.percent;
    line.unit_price = product->price;
    line.gross = round_half_away(*scaled, 1000);
    line.discount = discount_of(line.gross, d.value, d.percent);
    line.total = std::max<std::int64_t>(0, line.gross - line.discount);
    // Each line is at most kMaxPesos and there are at most kMaxItems: the sum fits.
    subtotal += line.total;
    cart.lines.push_back(std::move(line));
  }
  // The global discount is read after the lines, so its errors join the same list.
  const Discount global = read_discount(body, errors, json{"body"});
  const json& points = body.contains("points_redeem") ? body["points_redeem"] : json();
  std::int64_t points_redeem = 0;
  // An absent or null points_redeem means no redemption.
  if (!points.is_null()) {
    if (const auto n = whole_number(points, 0, kMaxPoints)) {
      points_redeem = *n;
    } else {
      errors.push_back({json{"body", "points_redeem"}, "Los puntos deben ser un número entero mayor o igual a cero."});
    }
  }
  // Only non-owners are capped, on the sum of their open lines: with a cap of 50000, lines of
  // 30000 and 25000 total 55000 and fail.
  if (!owner && open_total > cashier_max && open_total > 0) {
    errors.push_back(
        {json{"body", "items"}, "Las ventas libres de esta venta superan el máximo permitido para vendedores."});
  }
  // Checked only when nothing else failed, so the message is not added on top of line errors.
  if (errors.empty() && subtotal > kMaxPesos) {
    errors.push_back(
        {json{"body", "items"},
         fmt::format("El total de la venta supera el máximo de {}: divídela en varias ventas.", pesos(kMaxPesos))});
  }
  // Every problem gathered so far is answered in one response.
  if (!errors.empty()) throw field_errors(std::move(errors));

  cart.discount_value = global.value;
  cart.percent = global.percent;
  cart.subtotal = subtotal;
  // The global discount applies to the subtotal after line discounts. Points then apply to what
  // remains, and the customer is only queried when points were asked for.
  cart.global_discount = discount_of(subtotal, global.value, global.percent);
  const std::int64_t after = std::max<std::int64_t>(0, subtotal - cart.global_discount);
  cart.points_discount = points_redeem > 0 ? redeemed_points_value(db, auth, company, body, points_redeem, after) : 0;
  // A positive redemption always gives a positive discount (at least one reward of a positive
  // value), so this records the points exactly when they were used.
  cart.points_redeemed = cart.points_discount > 0 ? points_redeem : 0;
  cart.total = std::max<std::int64_t>(0, after - cart.points_discount);
  // IVA is the remainder, so net plus iva always equals total: 1000 gives 840 and 160.
  cart.net = net_of(cart.total);
  cart.iva = cart.total - cart.net;
  return cart;
}

// Open lines show only their description and total. Catalogue lines echo the quantity as the cart
// sent it, not the stored thousandths.
json price_cart(Db& db, const AuthContext& auth, const json& company, const json& body) {
  const PricedCart cart = price_cart_lines(db, auth, company, body);
  json lines = json::array();
  for (const PricedLine& line : cart.lines) {
    if (line.open) {
      lines.push_back(json{{"item_type", "open"}, {"description", line.name}, {"total", line.total}});
      continue;
    }
    lines.push_back(json{{"item_type", "catalog"},
                         {"product_id", *line.product_id},
                         {"quantity", line.sent_quantity},
                         {"unit_price", line.unit_price},
                         {"gross", line.gross},
                         {"discount", line.discount},
                         {"total", line.total}});
  }
  return json{{"items", std::move(lines)},
              {"subtotal", cart.subtotal},
              {"global_discount", cart.global_discount},
              {"points_discount", cart.points_discount},
              {"total", cart.total},
              {"net", cart.net},
              {"iva", cart.iva}};
}

}  // namespace quelmora::service
