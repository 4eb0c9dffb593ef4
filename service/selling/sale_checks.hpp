#pragma once

// The shop's rules on a sale, checked against its data: the branch, who may skip the receipt,
// what an invoice needs, the seller and customer, delivery, the open drawer, bulk lines and the
// payments against the total. Each throws the answer the counter shows (403, 404, 409 or one 422
// naming every field).

#include <cstdint>

#include "auth/auth.hpp"
#include "http/contract.hpp"
#include "selling/cart_pricing.hpp"
#include "selling/sale_request.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// Before pricing. Fills in what the request leaves to the shop (the default shipping cost) and
// drops delivery data that no line needs.
void check_sale_request(Db& db, const AuthContext& auth, const json& company, SaleRequest& request);

// 409 `cash_session_closed` while the company requires an open drawer and the branch has none.
void require_open_drawer(Db& db, const json& company, std::int64_t branch_id);

// After pricing: a bulk product is weighed, so its line cannot be sold past the stock.
void check_lines_against_products(const SaleRequest& request, const PricedCart& cart);

// The payments add up to the total exactly; card and transfer never go above it.
void check_payments_cover(const SaleRequest& request, std::int64_t total);

}  // namespace quelmora::service
