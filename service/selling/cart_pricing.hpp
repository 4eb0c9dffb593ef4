#pragma once

// The price of a cart as the service computes it, from its own catalogue prices and the shop's
// rules, never from amounts the client sends. The sale is created from the same computation.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "auth/auth.hpp"
#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// One line of a priced cart, in the cart's order.
struct PricedLine {
  bool open = false;
  // Catalogue lines: the product as the catalogue holds it now.
  std::optional<std::int64_t> product_id;
  std::string name;  // the product's name, or the open line's description
  bool bulk = false;
  std::string sale_unit;  // of a bulk product ("kg")
  bool tracks_stock = false;
  json sent_quantity;         // as the cart wrote it
  std::int64_t quantity = 1;  // whole units, or thousandths of the sale unit for a bulk product
  double discount_value = 0;  // the line's discount as typed
  bool percent = false;
  // Whole pesos.
  std::int64_t unit_price = 0;
  std::int64_t gross = 0;
  std::int64_t discount = 0;
  std::int64_t total = 0;
};

struct PricedCart {
  std::vector<PricedLine> lines;
  double discount_value = 0;  // the global discount as typed
  bool percent = false;
  std::int64_t points_redeemed = 0;
  // Whole pesos.
  std::int64_t subtotal = 0;
  std::int64_t global_discount = 0;
  std::int64_t points_discount = 0;
  std::int64_t total = 0;
  std::int64_t net = 0;
  std::int64_t iva = 0;
};

// `body` has `items` (catalogue lines: item_type "catalog", product_id, quantity — whole units,
// or the product's unit with up to three decimals for bulk products —, discount_value,
// discount_type; open lines: item_type "open", description, amount), the global
// `discount_value` / `discount_type` and `points_redeem` (whole rewards of the company's points
// programme, paid from the balance of the customer `customer_id`). Every number is checked
// against its limits before it is used. Throws the 422/403/404 answers for carts the shop's rules
// do not allow.
PricedCart price_cart_lines(Db& db, const AuthContext& auth, const json& company, const json& body);

// The quote's answer: the priced lines and subtotal, global_discount, points_discount, total,
// net and iva, all in whole pesos.
json price_cart(Db& db, const AuthContext& auth, const json& company, const json& body);

// A discount of `value` ("amount": whole pesos; "percent": capped at 100) on `base`, never above it.
// `value` is within the limits price_cart_lines checks.
std::int64_t discount_of(std::int64_t base, double value, bool percent);

// Net of an amount that includes 19% IVA, rounded once.
std::int64_t net_of(std::int64_t total);

}  // namespace quelmora::service
