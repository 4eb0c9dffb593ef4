#pragma once

// Cash put into or taken out of an open drawer by hand: who took it where, and who answers for it.

#include <cstdint>

#include "auth/auth.hpp"
#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// A movement as the API answers it: id, session_id, kind, amount, reason, destination,
// from_location, handed_to, handed_to_user_id, recorded_by_name, created_by_name, created_at,
// folio, custody_status. Nothing when it is not a movement of that session.
std::optional<json> find_cash_movement(Db& db, std::int64_t session_id, std::int64_t movement_id);

// The session's movements, oldest first.
json cash_movements_json(Db& db, std::int64_t session_id);

// Records a movement in an open session (409 `cash_session_closed` otherwise) and answers it.
// Withdrawals go to one of the drawer's destinations; an expense or "other" says what for; people
// named by id are the company's, and their stored name is the one kept.
json add_cash_movement(Db& db, const AuthContext& auth, std::int64_t session_id, const json& body);

}  // namespace quelmora::service
