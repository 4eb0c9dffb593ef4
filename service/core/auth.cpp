/*
 * Signs users in and resolves bearer tokens against auth_sessions. check_credentials matches an
 * e-mail and password. open_session stores a new session under the SHA-256 of a fresh token and
 * returns the token once. authenticate hashes an incoming token to find that session and its user,
 * and revoke_session ends a session. Refusals reach callers as thrown 401 ApiErrors that carry a
 * WWW-Authenticate header.
 */
#include "core/auth.hpp"

#include <algorithm>
#include <cctype>

#include "core/clock.hpp"
#include "core/contract.hpp"
#include "core/secrets.hpp"

namespace quelmora::service {

namespace {

// The Spanish texts shown to users for the three kinds of refusal.
constexpr const char* kSignInRequired = "Debes iniciar sesión para continuar.";
constexpr const char* kUnknownToken = "Tu sesión no es válida. Inicia sesión de nuevo.";
constexpr const char* kSessionEnded = "Tu sesión terminó. Vuelve a iniciar sesión.";

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

ApiError unauthorized_text(const char* text, bool token_given) {
  // A token that was sent but rejected gets error="invalid_token". A request with no token at all
  // gets the bare Bearer challenge.
  return text_error(401, text).with_header("WWW-Authenticate",
                                           token_given ? "Bearer error=\"invalid_token\"" : "Bearer");
}

ApiError session_ended(std::string_view code, std::string_view reason) {
  // Used when a known session can no longer be used. The code tells expiry apart from revocation,
  // and the reason gives the detail.
  return coded_error(401, kSessionEnded, std::string(code), std::string(reason))
      .with_header("WWW-Authenticate", "Bearer error=\"invalid_token\"");
}

// The token from "Bearer <token>", or nothing when the header has another shape.
std::optional<std::string_view> bearer_token(std::string_view header) {
  constexpr std::string_view scheme = "bearer ";
  // The scheme matches in any letter case. A header that is only "Bearer " or shorter is refused,
  // and spaces around the token are dropped before the empty check.
  if (header.size() <= scheme.size() || lower_ascii(header.substr(0, scheme.size())) != scheme) return std::nullopt;
  std::string_view token = header.substr(scheme.size());
  while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
  while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
  if (token.empty()) return std::nullopt;
  return token;
}

}  // namespace

std::optional<std::int64_t> check_credentials(Db& db, std::string_view email, std::string_view password) {
  // Hashed once per process: verifying against it costs what a real verification costs.
  static const std::string decoy = hash_secret("quelmora-decoy-password");
  Stmt s = db.prepare("SELECT id, password_hash, is_active FROM users WHERE email = ? COLLATE NOCASE");
  s.bind_all(email);
  if (!s.step()) {
    // For an unknown address, the password is verified against the decoy so the time spent matches
    // a real check. The result is ignored.
    verify_secret(decoy, password);
    return std::nullopt;
  }
  const std::int64_t id = s.int_at(0);
  const bool ok = verify_secret(s.text_at(1), password);
  // The password is verified before is_active is read, so a disabled account takes the same time
  // and gets the same answer as a wrong password.
  if (!ok || s.int_at(2) == 0) return std::nullopt;
  return id;
}

IssuedSession open_session(Db& db, std::int64_t user_id, std::chrono::seconds lifetime) {
  Stmt user = db.prepare("SELECT company_id, role, is_platform_admin FROM users WHERE id = ?");
  user.bind_all(user_id);
  // An id with no user throws a plain runtime_error, not an ApiError.
  if (!user.step()) throw std::runtime_error("open_session: unknown user");
  IssuedSession issued;
  issued.context.user_id = user_id;
  issued.context.company_id = user.int_at(0);
  issued.context.role = user.text_at(1);
  issued.context.is_platform_admin = user.int_at(2) != 0;
  issued.access_token = new_token();
  const auto now = std::chrono::system_clock::now();
  issued.expires_at = iso_utc(now + lifetime);
  // Only the token's SHA-256 is stored. created_at and expires_at come from the same now, so the
  // stored span equals lifetime.
  db.run("INSERT INTO auth_sessions (user_id, company_id, token_hash, created_at, expires_at) VALUES (?, ?, ?, ?, ?)",
         user_id, issued.context.company_id, sha256_hex(issued.access_token), iso_utc(now), issued.expires_at);
  // The new row's id, read right after the insert on the same connection.
  issued.context.session_id = db.last_insert_id();
  return issued;
}

AuthContext authenticate(Db& db, std::string_view authorization_header) {
  if (authorization_header.empty()) throw unauthorized_text(kSignInRequired, false);
  const auto token = bearer_token(authorization_header);
  if (!token) throw unauthorized_text(kUnknownToken, true);

  Stmt s = db.prepare(R"sql(
SELECT s.id, s.user_id, s.company_id, s.expires_at, s.revoked_at, s.revoked_reason,
       u.role, u.is_platform_admin, u.is_active
FROM auth_sessions s JOIN users u ON u.id = s.user_id
WHERE s.token_hash = ?)sql");
  s.bind_all(sha256_hex(*token));
  // A well-formed but unknown token gets the same answer as a malformed header.
  if (!s.step()) throw unauthorized_text(kUnknownToken, true);
  // The checks run in this order: revoked, then disabled user, then expired. A revoked session of
  // a disabled user therefore reports its own revocation reason, and a revoked row with no reason
  // reports "revoked".
  if (!s.null_at(4)) throw session_ended("session_revoked", s.opt_text_at(5).value_or("revoked"));
  if (s.int_at(8) == 0) throw session_ended("session_revoked", "user_disabled");
  // Expiry compares timestamps as text. That orders them by time only while both are written in
  // the same fixed-width UTC form. A session whose expires_at equals now already counts as ended.
  if (s.text_at(3) <= now_iso()) throw session_ended("session_expired", "expired");

  AuthContext ctx;
  ctx.session_id = s.int_at(0);
  ctx.user_id = s.int_at(1);
  ctx.company_id = s.int_at(2);
  ctx.role = s.text_at(6);
  ctx.is_platform_admin = s.int_at(7) != 0;
  return ctx;
}

void revoke_session(Db& db, std::int64_t session_id, std::string_view reason) {
  // The revoked_at IS NULL guard keeps the first revocation's time and reason. Revoking again, or
  // naming an unknown id, changes nothing.
  db.run("UPDATE auth_sessions SET revoked_at = ?, revoked_reason = ? WHERE id = ? AND revoked_at IS NULL", now_iso(),
         reason, session_id);
}

}  // namespace quelmora::service
