#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/db.hpp"

namespace quelmora::service {

// Who is calling, established from the bearer token. Everything that reads company data
// takes one of these (see company_scope.hpp).
struct AuthContext {
  std::int64_t session_id = 0;
  std::int64_t user_id = 0;
  std::int64_t company_id = 0;
  std::string role;  // "owner" or "cashier"
  bool is_platform_admin = false;
};

struct IssuedSession {
  std::string access_token;  // handed to the client once, never stored
  std::string expires_at;
  AuthContext context;
};

// The user whose e-mail and password match, if any. The same work is done for an unknown
// address, so the answer time does not tell which addresses have accounts.
std::optional<std::int64_t> check_credentials(Db& db, std::string_view email, std::string_view password);

IssuedSession open_session(Db& db, std::int64_t user_id, std::chrono::seconds lifetime);

// Resolves an Authorization header. Throws the 401 answers: a plain text for a missing or
// unknown token, and a session_expired / session_revoked object when the service ended it.
AuthContext authenticate(Db& db, std::string_view authorization_header);

void revoke_session(Db& db, std::int64_t session_id, std::string_view reason);

}  // namespace quelmora::service
