#pragma once

// What changed in the shop while a cart was being charged: a price that is no longer the one the
// cart showed, or stock that ran out. Either is a 409 whose detail lists the lines
// (`prices_changed`: index, product_id, price, cart_price; `stock_changed`: index, product_id,
// stock_branch_id, available in the sale unit), so the counter can take in the change and charge
// again; nothing is stored.

#include "selling/cart_pricing.hpp"
#include "selling/sale_request.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// Lines that say the unit price the cart used and differ from the service's price now.
void refuse_changed_prices(const SaleRequest& request, const PricedCart& cart);

// Tracked lines not confirmed as sold without stock that ask more than their stock branch (the
// line's own, or the sale's) has free to sell.
void refuse_missing_stock(Db& db, const SaleRequest& request, const PricedCart& cart);

// What a branch has free to sell of a product (stock less reservations, never below 0), in the
// stored unit: whole units, or thousandths of the sale unit.
std::int64_t free_stock(Db& db, std::int64_t product_id, std::int64_t branch_id);

}  // namespace quelmora::service
