#pragma once

// The sales of a period as the history lists them: whole pesos, the document and its credit
// note's folio, newest first. A cashier sees their own branch's only, whatever the query asks.

#include <cstdint>
#include <optional>
#include <string>

#include "auth/auth.hpp"
#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

struct SaleListQuery {
  std::optional<std::string> from;  // "YYYY-MM-DD", a calendar day in Santiago
  std::optional<std::string> to;
  std::optional<std::int64_t> branch_id;
};

// Reads from, to and branch_id of the address (422 for a malformed one).
SaleListQuery read_sale_list_query(const std::string& from, const std::string& to, const std::string& branch_id);

// The summaries: id, sale_number, created_at, customer_name, customer_rut, seller_name, branch_id,
// branch_name, items_count, payment_method, payments [{method, amount}], card_type, status, channel,
// has_open_items, pending_items_count, dte_status, dte_folio, total, sales_total, dte_total,
// exchange (null), credit_note_folio, cancelled_at. At most kSaleListLimit, newest first.
inline constexpr int kSaleListLimit = 5000;
json list_sales(Db& db, const AuthContext& caller, const SaleListQuery& query);

}  // namespace quelmora::service
