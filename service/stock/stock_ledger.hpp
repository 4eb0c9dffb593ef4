#pragma once

// The one way stock changes: every change of a product's quantity in a branch goes through here
// and leaves a movement row (who, when, why, before, after), so that the stock of any product at
// any branch is the sum of its movements. Sales, the product form, adjustments, transfers and a
// sale's void all call it inside their own transaction.

#include <cstdint>
#include <optional>
#include <string>

#include "store/db.hpp"

namespace quelmora::service {

// Why stock moved; stored as the movement's `reason`.
namespace stock_reason {
inline constexpr const char* kOpening = "opening";            // stock found without a movement
inline constexpr const char* kSale = "sale";
inline constexpr const char* kSaleVoid = "sale_void";         // a voided sale puts its stock back
inline constexpr const char* kProductForm = "product_form";   // an absolute quantity typed in the form
inline constexpr const char* kAdjustment = "adjustment";      // the quick +/− of the inventory
inline constexpr const char* kTransferOut = "transfer_out";
inline constexpr const char* kTransferIn = "transfer_in";
inline constexpr const char* kUnitChange = "unit_change";     // what whole units lose of thousandths
}  // namespace stock_reason

// Whether a decrease may leave less than the reserved quantity (or below zero). Increases always pass.
enum class StockFloor {
  None,       // a sale already paid, a count typed in the form: the shop's word is final
  Available,  // never below what is reserved for pending orders, never below zero
};

struct StockChange {
  std::int64_t company_id = 0;
  std::int64_t product_id = 0;
  std::int64_t branch_id = 0;
  // Whole units, or thousandths of the sale unit for bulk products (as product_stock stores it).
  std::int64_t delta = 0;
  const char* reason = stock_reason::kAdjustment;
  std::optional<std::int64_t> user_id;
  StockFloor floor = StockFloor::Available;
  std::optional<std::int64_t> sale_id;
  std::optional<std::int64_t> sale_item_id;
  std::optional<std::int64_t> transfer_id;
  bool sold_without_stock = false;
};

struct StockMoved {
  std::int64_t before = 0;
  std::int64_t after = 0;
};

// Applies the change and writes its movement, in the caller's transaction. Nothing when the floor
// refuses it (nothing is written then); a zero delta changes nothing and writes no movement. The
// floor is a condition of the UPDATE itself, so two writers racing for the last units cannot both
// pass it.
std::optional<StockMoved> apply_stock_change(Db& db, const StockChange& change);

// The quantity of a product in a branch, and what of it is free (quantity − reserved, at least 0).
std::int64_t stock_quantity(Db& db, std::int64_t product_id, std::int64_t branch_id);
std::int64_t stock_available(Db& db, std::int64_t product_id, std::int64_t branch_id);

// A product moving between unit and bulk: its stock and its movements change scale together
// (3 units are 3000 thousandths; 2500 thousandths become 2 units and a movement of the lost half).
void rescale_product_stock(Db& db, std::int64_t company_id, std::int64_t product_id, bool to_bulk,
                           std::optional<std::int64_t> user_id);

// Writes an opening movement for every stock of the company that its movements do not explain
// (a shop's first stock, seeded or brought from elsewhere).
void record_opening_balances(Db& db, std::int64_t company_id);

}  // namespace quelmora::service
