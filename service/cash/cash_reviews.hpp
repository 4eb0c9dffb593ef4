#pragma once

// Closes the owner should look at: flagged by the closer or by a difference beyond tolerance,
// until an owner says they saw it.

#include <cstdint>

#include "auth/auth.hpp"
#include "common/clock.hpp"
#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// Flagged closes of the company not yet acknowledged, closed in the last `days` days, newest
// first: session_id, branch_id, branch_name, closed_at, notes, difference, pos_check,
// pos_terminal_total, card_sales, review_source.
json closings_to_review(Db& db, std::int64_t company_id, std::int64_t days, TimePoint now);

// Takes the close off the list (safe to repeat: the first acknowledgement is kept).
void ack_closing_review(Db& db, const AuthContext& auth, std::int64_t session_id, const json& body);

}  // namespace quelmora::service
