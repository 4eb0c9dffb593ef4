#pragma once

// A quantity of stock as a request carries it, read for one product: whole units for a product
// sold by unit, at most three decimals of the sale unit for a bulk one (stored as thousandths).
// A unit product's quantity written with a decimal point ("1.000") is refused rather than read:
// in Chile that point may as well mean a thousand.

#include <cstdint>
#include <optional>
#include <string>

#include "http/contract.hpp"

namespace quelmora::service {

struct StockQuantity {
  std::optional<std::int64_t> stored;  // whole units, or thousandths for bulk products
  std::string problem;                 // Spanish, ready to show, when `stored` is empty
};

// The largest amount one line or one adjustment may move, in units of the product.
inline constexpr std::int64_t kMaxStockAmount = 1'000'000'000;

// `signed_amount` lets negative amounts through (an adjustment); otherwise the amount must be
// above zero. Zero is read as zero when signed; the caller decides what it means.
StockQuantity read_stock_quantity(const json& value, bool bulk, bool signed_amount);

// A stored quantity as the shop reads it in a message: 3, or 1,25 for thousandths.
std::string stock_text(std::int64_t stored, bool bulk);

}  // namespace quelmora::service
