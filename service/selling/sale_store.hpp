#pragma once

// A checked and priced sale written down awaiting its payment: the sale, its lines as they were
// priced, its payments, and the customer's points it holds. Nothing of stock or cash moves yet.

#include <cstdint>

#include "auth/auth.hpp"
#include "selling/cart_pricing.hpp"
#include "selling/sale_request.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// Answers the new sale's id. Runs inside the caller's write transaction.
std::int64_t store_sale(Db& db, const AuthContext& auth, const SaleRequest& request, const PricedCart& cart);

}  // namespace quelmora::service
