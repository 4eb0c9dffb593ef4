#pragma once

// Voiding a whole paid sale: its stock back, its money back (the drawer's cash, the card and
// transfer refunds), the customer's points undone and, for a documented sale, its credit note,
// all in one write transaction. The sale keeps the figures, so a repeated void reads them again.

#include <cstdint>
#include <optional>
#include <string>

#include "auth/auth.hpp"
#include "auth/owner_authorizations.hpp"
#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// What the void needs to know of the sale before it asks for the owner's authorization.
struct SaleToVoid {
  std::int64_t id = 0;
  std::int64_t number = 0;
  std::int64_t branch_id = 0;
  std::string status;
  std::int64_t total = 0;
  std::int64_t cash_paid = 0;
  std::optional<std::int64_t> cash_session_id;
};

// The sale of the caller's company (404 otherwise) and of a branch the caller works in (403).
SaleToVoid sale_to_void(Db& db, const AuthContext& caller, std::int64_t sale_id);

// 409 with a Spanish message when the void cannot go ahead as asked: a sale not paid, or a cash
// refund with no open drawer in the sale's branch. A cancelled sale passes: it answers from state.
void check_void_possible(Db& db, const SaleToVoid& sale, bool refund);

// The cash that leaves the drawer for this void: the sale's cash, unless it sits in the drawer
// open now (then the sale simply stops counting there) or no refund was asked.
bool needs_cash_movement(Db& db, const SaleToVoid& sale, bool refund);

// Voids the sale inside the caller's write transaction and answers
// {sale, refund_movement_id, refund_session_id, refund_amount}. A sale already cancelled (a
// concurrent or repeated void) answers from its state and changes nothing.
json void_sale(Db& db, const AuthContext& caller, std::int64_t sale_id, bool refund,
               const OwnerAuthorization& allowed_by);

// The void's answer read from the sale as it stands.
json void_answer(Db& db, std::int64_t company_id, std::int64_t sale_id);

}  // namespace quelmora::service
