#pragma once

// The price of a cart as the service computes it, from its own catalogue prices and the shop's
// rules, never from amounts the client sends. The sale is created from the same computation.

#include <cstdint>

#include "auth/auth.hpp"
#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// `body` has `items` (catalogue lines: item_type "catalog", product_id, quantity — whole units,
// or the product's unit with up to three decimals for bulk products —, discount_value,
// discount_type; open lines: item_type "open", description, amount), the global
// `discount_value` / `discount_type` and `points_redeem` (whole rewards of the company's points
// programme, paid from the balance of the customer `customer_id`). Answers the priced lines and
// subtotal, global_discount, points_discount, total, net and iva, all in whole pesos. Throws the
// 422/403/404 answers for carts the shop's rules do not allow.
json price_cart(Db& db, const AuthContext& auth, const json& company, const json& body);

// A discount of `value` ("amount": pesos; "percent": capped at 100) on `base`, never above it.
std::int64_t discount_of(std::int64_t base, double value, bool percent);

// Net of an amount that includes 19% IVA, rounded once.
std::int64_t net_of(std::int64_t total);

}  // namespace quelmora::service
