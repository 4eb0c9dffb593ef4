#pragma once

// The drawer of each branch: at most one open cash session, opened with a declared amount, into
// which confirmed sales book their cash share and people add or take cash by hand. What the
// drawer should hold is always computed here from the stored records, never taken from a client.

#include <cstdint>
#include <optional>
#include <string>

#include "auth/auth.hpp"
#include "common/clock.hpp"
#include "common/company_scope.hpp"
#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// The id of the branch's open session, if any.
std::optional<std::int64_t> open_cash_session_id(Db& db, std::int64_t branch_id);

// A session as the caller may reach it: of the caller's company (404 otherwise) and of a branch
// the caller works in (403 otherwise, as for any operation done in one branch).
struct CashSessionRef {
  std::int64_t id = 0;
  std::int64_t branch_id = 0;
  bool open = false;
};
CashSessionRef cash_session_for_caller(const CompanyScope& scope, std::int64_t session_id);

// What the session's cash did, from the sales booked into it and its movements:
// expected = opening + cash sales − change given + deposits − withdrawals. Sales record the cash
// they needed, never the amount handed over, so the change given is already out of it.
struct CashStats {
  std::int64_t opening_amount = 0;
  std::int64_t cash_sales_total = 0, cash_sales_count = 0;
  std::int64_t card_sales_total = 0, card_sales_count = 0;
  std::int64_t transfer_sales_total = 0, transfer_sales_count = 0;
  std::int64_t deposits_total = 0, withdrawals_total = 0;
  std::int64_t expected_amount() const {
    return opening_amount + cash_sales_total + deposits_total - withdrawals_total;
  }
};
CashStats cash_session_stats(Db& db, std::int64_t session_id);

// The session as the API answers it: id, branch_id, branch_name, status, opened_at,
// opened_by_name, closed_at, closed_by_name, opening_amount, opening_expected, opening_variance,
// opening_confirmed, notes, closing_expected, closing_declared, closing_difference, closing_notes,
// closing_kept, closing_withdrawn, closing_denominations, tolerance_amount, blind_close,
// closing_pos_terminal_total, closing_pos_declared_by_person, closing_pos_check,
// closing_card_sales, review_flag, review_source, expected_hidden, stats {expected_amount,
// cash_sales_total, cash_sales_count, card_sales_total, card_sales_count, transfer_sales_total,
// transfer_sales_count, deposits_total, withdrawals_total, pos_charged_total,
// pos_unmatched_total} and, when asked, movements.
// A blind session still open shows nobody but an owner what the drawer should hold: the count
// must mean something. Its expected amount is null (and `expected_hidden` true) until the close
// is stored.
json cash_session_json(Db& db, std::int64_t session_id, const AuthContext& viewer, bool with_movements);

// listCashSessions: the branch's sessions, newest first, header fields and stats.
json list_cash_sessions(Db& db, std::int64_t branch_id, bool only_closed, std::int64_t limit,
                        const AuthContext& viewer);

// What the last close of the branch left, for the next opening to confirm: expected_amount (null
// before the first close), previous_is_stale, previous_closed_at, previous_closed_by_name.
json cash_opening_suggestion(Db& db, std::int64_t branch_id, TimePoint now);

// Opens a session in a counter branch (the caller's branch already checked); 409
// `cash_session_already_open` when the branch has one. The company's tolerance and blind-close
// switch are kept on the session. Answers the new session.
json open_cash_session(Db& db, const AuthContext& auth, const json& body);

// Adds a sale's cash share to the session's running tally (the stats recount it from the sales).
void book_cash_sale(Db& db, std::int64_t session_id, std::int64_t cash_amount);

// Throws 404 unless the branch is the company's, and 422 when it does not sell at the counter.
void require_counter_branch(Db& db, std::int64_t company_id, std::int64_t branch_id);

// The name of a person a cash record names by user id: an active user of the company, else a 422
// on `field` added to nothing — it throws directly.
std::string company_person_name(Db& db, std::int64_t company_id, std::int64_t user_id, const char* field);

}  // namespace quelmora::service
