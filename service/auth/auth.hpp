#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/db.hpp"

namespace quelmora::service {

// Who is calling, established from the bearer token. Everything that reads company data
// takes one of these (see company_scope.hpp).
struct AuthContext {
  std::int64_t session_id = 0;
  std::int64_t user_id = 0;
  std::int64_t company_id = 0;
  std::string role;  // "owner" or "cashier"
  bool is_platform_admin = false;
  // Set while the maker's staff work inside the company: the session acts as the company's
  // owner, and this names the logged access.
  std::optional<std::int64_t> support_access_id;
  // The token was the one a renewal replaced (still accepted for a short while).
  bool via_previous_token = false;

  bool in_support_session() const { return support_access_id.has_value(); }
};

// Where a session was opened from: shown in the session list and to the approving phone.
struct SessionOrigin {
  std::string device_label;
  std::string ip;
  std::optional<std::int64_t> support_access_id;
};

struct IssuedSession {
  std::string access_token;  // handed to the client once, never stored
  std::string expires_at;
  AuthContext context;
};

// The user whose e-mail and password match, if any. The same work is done for an unknown
// address, so the answer time does not tell which addresses have accounts.
std::optional<std::int64_t> check_credentials(Db& db, std::string_view email, std::string_view password);

// Whether the user's current password is `password` (Argon2id).
bool password_matches(Db& db, std::int64_t user_id, std::string_view password);

IssuedSession open_session(Db& db, std::int64_t user_id, std::chrono::seconds lifetime, const SessionOrigin& origin);

// Resolves an Authorization header. Throws the 401 answers: a plain text for a missing or
// unknown token, and a session_expired / session_revoked object when the service ended it.
AuthContext authenticate(Db& db, std::string_view authorization_header);

// The same for public routes that only take note of a caller: nothing when the header is
// absent or its session does not work.
std::optional<AuthContext> try_authenticate(Db& db, std::string_view authorization_header);

// Gives the session a new token; the old one keeps working for `grace`. A support session
// keeps its end time; any other session lives `lifetime` from now.
IssuedSession renew_session(Db& db, const AuthContext& auth, std::chrono::seconds lifetime,
                            std::chrono::seconds grace);

// Revokes the session; a support session also closes its logged access.
void revoke_session(Db& db, std::int64_t session_id, std::string_view reason);

// Every live session of the user, e.g. after a password reset; `keep` (the caller's own session
// after a password change) goes on.
void revoke_user_sessions(Db& db, std::int64_t user_id, std::string_view reason,
                          std::optional<std::int64_t> keep = std::nullopt);

// 403 answers for operations that need more than a signed-in user.
void require_owner(const AuthContext& auth);
void require_platform_admin(const AuthContext& auth);
// Personal security settings and approvals belong to the person, not to support staff acting
// as the owner.
void forbid_support_session(const AuthContext& auth);

}  // namespace quelmora::service
