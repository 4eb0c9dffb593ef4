#pragma once

// Requests approved from the user's phone. A pending sign-in holds two tokens: the computer
// that waits polls with `pending_token` and collects the session with it, once; the phone opens
// `unlock_url`, whose token only lets the same user, signed in elsewhere, see, approve or deny.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "auth/auth.hpp"
#include "http/config.hpp"
#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

struct ApprovalRequester {
  std::optional<std::int64_t> session_id;  // the session of the asking browser, if it has one
  std::string label;
  std::string ip;
};

struct PendingLogin {
  std::string pending_token;
  std::string unlock_url;
  std::string expires_at;
};

// A pending sign-in for the user, announced to their phones. Throws 429 when the user already
// has several waiting.
PendingLogin start_login_approval(Db& db, const Config& config, std::int64_t user_id, const ApprovalRequester& requester);

// The answer of the status poll. The first poll after the approval collects the new session
// (access_token, user, company) and turns the request "consumed". Throws 404 for an unknown token.
json collect_login_approval(Db& db, const Config& config, std::string_view pending_token, const SessionOrigin& origin);

// Announces a still pending sign-in to the phones again; throws 404, 409 or 429.
json resend_login_approval(Db& db, const Config& config, std::string_view pending_token);

// A screen unlock of the caller's session, announced to their phones. Answers the poll token
// (as pending_token) and the phone's link. Throws 429 when several already wait.
PendingLogin start_unlock_approval(Db& db, const Config& config, const AuthContext& caller,
                                   const ApprovalRequester& requester);

// The status of the caller's own screen-unlock request ("pending", "approved", "denied",
// "expired"); once approved, the caller's session is no longer locked. 404 for a request of
// another session.
std::string unlock_approval_status(Db& db, std::string_view poll_token, const AuthContext& caller);

// What the approving phone shows. Throws 404 unless the request is the caller's own.
json approval_info(Db& db, const Config& config, std::string_view approve_token, const AuthContext& caller);

// Approves or denies from the phone. Throws 404 as above, 409 when it no longer waits, and 403
// for a support session or, when approving, for the very session that asked.
void decide_approval(Db& db, const Config& config, std::string_view approve_token, const AuthContext& caller,
                     bool approve);

}  // namespace quelmora::service
