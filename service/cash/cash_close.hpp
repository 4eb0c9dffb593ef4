#pragma once

// Closing a drawer: the count against what the service computed, the card check as the closer
// saw it, and whether the owner should look at it. Also what the close dialog reads first: the
// session's sales still waiting for their payment and the card terminal's report.

#include <cstdint>

#include "auth/auth.hpp"
#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// Closes an open session (409 `cash_session_already_closed` once closed, so of two closes at once
// one is stored) and answers it in full. The expected amount and the difference are the
// service's; the review flag is forced on when the difference is beyond the session's own
// tolerance, and then a note is required. A shared account names who closed.
json close_cash_session(Db& db, const AuthContext& auth, std::int64_t session_id, const json& body);

// Sales of the branch created while the session was open and still waiting for their payment:
// id, sale_number, total, payment_method ("cash", "card", "transfer" or "mixed"), created_at.
json cash_pending_sales(Db& db, std::int64_t session_id);

// The card terminal's own totals for the session. No terminal reports to this service yet, so it
// is never available.
json cash_terminal_report(Db& db, std::int64_t session_id);

}  // namespace quelmora::service
