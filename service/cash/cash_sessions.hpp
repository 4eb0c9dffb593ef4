#pragma once

// The drawer of each branch: at most one open cash session, opened with a declared amount, into
// which confirmed sales book their cash share.

#include <cstdint>
#include <optional>

#include "auth/auth.hpp"
#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// The id of the branch's open session, if any.
std::optional<std::int64_t> open_cash_session_id(Db& db, std::int64_t branch_id);

// A session's header as the API answers it: id, branch_id, status, opened_at, opened_by_name,
// closed_at, closed_by_name, opening_amount, opening_expected, opening_variance, opening_confirmed,
// notes, stats {expected_amount, cash_sales_total, cash_sales_count}.
json cash_session_json(Db& db, std::int64_t session_id);

// Opens a session in a counter branch of the caller's company, where the caller works (a cashier
// only in their own branch); 409 `cash_session_already_open` when the branch already has one.
// Answers the new session.
json open_cash_session(Db& db, const AuthContext& auth, const json& body);

// Adds a sale's cash share to the session.
void book_cash_sale(Db& db, std::int64_t session_id, std::int64_t cash_amount);

// Throws 404 unless the branch is the company's, and 422 when it does not sell at the counter.
void require_counter_branch(Db& db, std::int64_t company_id, std::int64_t branch_id);

}  // namespace quelmora::service
