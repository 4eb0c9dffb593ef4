#pragma once

// What a cashier may not do alone (cancel a sale, pay cash back on an exchange, cancel or give
// away a work order, cancel a reservation) goes ahead with the owner's PIN typed at the counter,
// or with an approval the owner grants from another device. An approval is a stored request
// bound to the action, the record and the amount; it lives a few minutes and is used once.
//
// Two tokens per request: the counter polls and later presents `token`; the owner's phone opens
// `approve_url`, whose token only lets an owner of the company see, approve or deny.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "auth/auth.hpp"
#include "auth/sign_in_guard.hpp"
#include "http/config.hpp"
#include "http/contract.hpp"
#include "http/router.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// The actions that need an owner's authorization.
bool is_authorized_action(std::string_view action_type);

struct NewAuthorization {
  std::string token;
  std::string short_code;
  std::string approve_url;
  std::string expires_at;
};

// A request of the caller, announced to the company's owners. Throws 422 for an unknown action
// and 404 when the referenced sale is not of the caller's company.
NewAuthorization create_authorization(Db& db, const Config& config, const AuthContext& requester,
                                      std::string_view action_type, std::int64_t action_ref_id, bool refund,
                                      std::optional<std::int64_t> amount);

// "pending", "approved", "consumed", "denied" or "expired", for the counter's token. 404 unless
// the request is of the caller's company.
std::string authorization_status(Db& db, const AuthContext& caller, std::string_view token);

// What the owner's page shows, by the phone's token or by the short code of a pending request.
// 403 "Solo el dueño…" for anybody but an owner; 404 for another company's or an unknown one.
json authorization_detail(Db& db, const AuthContext& owner, std::string_view approve_token);
json authorization_by_code(Db& db, const AuthContext& owner, std::string_view short_code);

// Throws what approving would throw, without deciding: the owner rule, 404, 409 when it no
// longer waits, and 403 "same_session" when the caller's session is the one that asked.
void check_can_approve(Db& db, const AuthContext& owner, std::string_view approve_token);

// Approves (`with` says how the owner confirmed: "session", "fingerprint" or "pin") or denies.
void decide_authorization(Db& db, const AuthContext& owner, std::string_view approve_token, bool approve,
                          std::string_view with);

// How a restricted operation was allowed.
struct OwnerAuthorization {
  std::string method;                     // "owner" (the caller is one), "pin" or "token"
  std::int64_t authorized_by_user_id = 0;  // the owner who allowed it
  std::optional<std::int64_t> authorization_id;
};

// The one check every restricted operation makes, with the operation's body. An owner passes.
// Anybody else needs `authorization_pin` (an owner's PIN) or `authorization_token` (an approved
// request for this very action, record and amount, which is used up here). Refusals are 403
// with reason "owner_authorization_required", "owner_pin_not_configured" or
// "owner_authorization_invalid", and 429 "pin_locked".
//
// Call it after checking that the operation can go ahead and before opening its transaction: a
// wrong PIN must stay counted even though the operation goes no further.
OwnerAuthorization require_owner_authorization(Db& db, const Config& config, PasswordGuards& guards,
                                               const AuthContext& caller, std::string_view action_type,
                                               std::int64_t action_ref_id, std::optional<std::int64_t> amount,
                                               const json& body);
OwnerAuthorization require_owner_authorization(RequestContext& ctx, std::string_view action_type,
                                               std::int64_t action_ref_id, std::optional<std::int64_t> amount,
                                               const json& body);

}  // namespace quelmora::service
