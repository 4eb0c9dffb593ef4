/*
 * Turns passwords and bearer tokens into sessions and answers who is calling. open_session stores
 * a session row that holds only the sha256_hex of the token it hands out. authenticate hashes the
 * presented token, finds that row and checks, in order: revocation, the user's standing, expiry,
 * the renewal grace window and, for support sessions, the company's switch and the staff member's
 * standing. renew_session rotates the token and keeps the old hash valid for a while.
 * revoke_session stamps revoked_at, which authenticate then refuses.
 */
#include "auth/auth.hpp"

#include <algorithm>
#include <cctype>

#include "common/clock.hpp"
#include "http/contract.hpp"
#include "store/secrets.hpp"

namespace quelmora::service {

namespace {

constexpr const char* kSignInRequired = "Debes iniciar sesión para continuar.";
constexpr const char* kUnknownToken = "Tu sesión no es válida. Inicia sesión de nuevo.";
constexpr const char* kSessionEnded = "Tu sesión terminó. Vuelve a iniciar sesión.";
// last_seen_at is rewritten only when older than this, so a device used every minute writes about
// once per five minutes.
constexpr auto kSeenEvery = std::chrono::minutes(5);

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char keeps tolower defined for bytes above 127; only ASCII letters
  // change.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// A bare "Bearer" challenge when no header came; invalid_token when a header came but did not lead
// to a session.
ApiError unauthorized_text(const char* text, bool token_given) {
  return text_error(401, text).with_header("WWW-Authenticate",
                                           token_given ? "Bearer error=\"invalid_token\"" : "Bearer");
}

ApiError session_ended(std::string_view code, std::string_view reason) {
  return coded_error(401, kSessionEnded, std::string(code), std::string(reason))
      .with_header("WWW-Authenticate", "Bearer error=\"invalid_token\"");
}

// The token from "Bearer <token>", or nothing when the header has another shape.
std::optional<std::string_view> bearer_token(std::string_view header) {
  // The scheme is matched case-insensitively, and the header must be longer than "bearer ". For
  // example, "BEARER  abc " yields "abc" and "Bearer   " yields nothing. Only spaces are trimmed.
  constexpr std::string_view scheme = "bearer ";
  if (header.size() <= scheme.size() || lower_ascii(header.substr(0, scheme.size())) != scheme) return std::nullopt;
  std::string_view token = header.substr(scheme.size());
  while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
  while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
  if (token.empty()) return std::nullopt;
  return token;
}

}  // namespace

// The e-mail is matched with COLLATE NOCASE. A disabled account whose password is right still gets
// nothing, after the same verification work, so a disabled account and a wrong password look
// alike.
std::optional<std::int64_t> check_credentials(Db& db, std::string_view email, std::string_view password) {
  // Hashed once per process: verifying against it costs what a real verification costs.
  static const std::string decoy = hash_secret("quelmora-decoy-password");
  Stmt s = db.prepare("SELECT id, password_hash, is_active FROM users WHERE email = ? COLLATE NOCASE");
  s.bind_all(email);
  if (!s.step()) {
    // The result is ignored; only the time the check takes matters.
    verify_secret(decoy, password);
    return std::nullopt;
  }
  const std::int64_t id = s.int_at(0);
  const bool ok = verify_secret(s.text_at(1), password);
  if (!ok || s.int_at(2) == 0) return std::nullopt;
  return id;
}

bool password_matches(Db& db, std::int64_t user_id, std::string_view password) {
  Stmt s = db.prepare("SELECT password_hash FROM users WHERE id = ?");
  s.bind_all(user_id);
  // False without any verification when the user row does not exist.
  return s.step() && verify_secret(s.text_at(0), password);
}

// Throws std::runtime_error for an unknown user. An empty device label or IP is stored as NULL.
IssuedSession open_session(Db& db, std::int64_t user_id, std::chrono::seconds lifetime, const SessionOrigin& origin) {
  IssuedSession issued;
  {
    // Finished before the insert below (an open statement would pin an old snapshot).
    Stmt user = db.prepare("SELECT company_id, role, is_platform_admin FROM users WHERE id = ?");
    user.bind_all(user_id);
    if (!user.step()) throw std::runtime_error("open_session: unknown user");
    issued.context.user_id = user_id;
    issued.context.company_id = user.int_at(0);
    issued.context.role = user.text_at(1);
    issued.context.is_platform_admin = user.int_at(2) != 0;
  }
  issued.context.support_access_id = origin.support_access_id;
  // Only the hash goes into the row, so the token cannot be read back from the database.
  issued.access_token = new_token();
  const auto now = std::chrono::system_clock::now();
  issued.expires_at = iso_utc(now + lifetime);
  db.run(
      "INSERT INTO auth_sessions (user_id, company_id, token_hash, created_at, expires_at, device_label, ip, "
      "support_access_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      user_id, issued.context.company_id, sha256_hex(issued.access_token), iso_utc(now), issued.expires_at,
      origin.device_label.empty() ? std::nullopt : std::optional(origin.device_label),
      origin.ip.empty() ? std::nullopt : std::optional(origin.ip), origin.support_access_id);
  // The id of the row just inserted; it must be read before any other insert on this connection.
  issued.context.session_id = db.last_insert_id();
  return issued;
}

AuthContext authenticate(Db& db, std::string_view authorization_header) {
  if (authorization_header.empty()) throw unauthorized_text(kSignInRequired, false);
  const auto token = bearer_token(authorization_header);
  if (!token) throw unauthorized_text(kUnknownToken, true);

  AuthContext ctx;
  std::optional<std::string> staff_removed;
  bool seen_long_ago = false;
  {
    // A support session also answers for the staff member behind it, who acts as the owner.
    Stmt s = db.prepare(R"sql(
SELECT s.id, s.user_id, s.company_id, s.expires_at, s.revoked_at, s.revoked_reason,
       u.role, u.is_platform_admin, u.is_active, s.token_hash = ?1, s.previous_valid_until,
       s.support_access_id, c.support_access_enabled, staff.is_active, staff.is_platform_admin, s.last_seen_at
FROM auth_sessions s JOIN users u ON u.id = s.user_id JOIN companies c ON c.id = s.company_id
LEFT JOIN support_accesses a ON a.id = s.support_access_id
LEFT JOIN users staff ON staff.id = a.platform_admin_user_id
WHERE s.token_hash = ?1 OR s.previous_token_hash = ?1)sql");
    // ?1 is used three times: it matches a current or a previous hash, and column 9 records which
    // of the two matched.
    s.bind_all(sha256_hex(*token));
    if (!s.step()) throw unauthorized_text(kUnknownToken, true);
    const std::string now = now_iso();
    // The time checks compare strings, which relies on now_iso and the stored times sharing one
    // ISO UTC form, so text order is time order.
    if (!s.null_at(4)) throw session_ended("session_revoked", s.opt_text_at(5).value_or("revoked"));
    if (s.int_at(8) == 0) throw session_ended("session_revoked", "user_disabled");
    if (s.text_at(3) <= now) throw session_ended("session_expired", "expired");
    const bool current = s.int_at(9) != 0;
    // A replaced token works only while previous_valid_until is still ahead. A NULL value becomes
    // "", which is never ahead, so it is refused as "renewed".
    if (!current && s.opt_text_at(10).value_or("") <= now) throw session_ended("session_expired", "renewed");
    // The company may close its door to support staff at any moment, running sessions included.
    if (!s.null_at(11) && s.int_at(12) == 0) throw session_ended("session_revoked", "support_access_disabled");
    if (!s.null_at(11)) {
      // Both staff columns come from LEFT JOINs. A missing access or staff row reads as 0 and ends
      // the session as support_staff_disabled.
      if (s.opt_int_at(13).value_or(0) == 0) {
        staff_removed = "support_staff_disabled";
      } else if (s.opt_int_at(14).value_or(0) == 0) {
        staff_removed = "support_role_removed";
      }
    }

    ctx.session_id = s.int_at(0);
    ctx.user_id = s.int_at(1);
    ctx.company_id = s.int_at(2);
    ctx.role = s.text_at(6);
    ctx.is_platform_admin = s.int_at(7) != 0;
    ctx.support_access_id = s.opt_int_at(11);
    ctx.via_previous_token = !current;
    const auto seen = s.opt_text_at(15);
    // No last_seen_at counts as long ago. Example: at 12:10, a session last seen at 12:04 is
    // before 12:05, so it gets a write.
    seen_long_ago = !seen || *seen < iso_utc(std::chrono::system_clock::now() - kSeenEvery);
  }
  // Staff who were deactivated or are no longer the maker's administrators leave every shop at
  // once; the session and its logged access are closed for good, not only refused this time.
  if (staff_removed) {
    // This runs after the query's statement is closed, so the revoking transaction does not work
    // against an open read.
    revoke_session(db, ctx.session_id, *staff_removed);
    throw session_ended("session_revoked", *staff_removed);
  }
  // The session list shows when each device was last used; a few minutes' precision is enough,
  // so most requests write nothing. A busy database only delays the note, never the request.
  if (seen_long_ago) {
    try {
      // A failed write is swallowed. The request still succeeds, and the next request more than
      // five minutes later tries again.
      db.run("UPDATE auth_sessions SET last_seen_at = ? WHERE id = ?", now_iso(), ctx.session_id);
    } catch (const DbError&) {
    }
  }
  return ctx;
}

// An empty header returns without touching the database. Any ApiError gives nothing, while other
// exceptions still propagate.
std::optional<AuthContext> try_authenticate(Db& db, std::string_view authorization_header) {
  if (authorization_header.empty()) return std::nullopt;
  try {
    return authenticate(db, authorization_header);
  } catch (const ApiError&) {
    return std::nullopt;
  }
}

IssuedSession renew_session(Db& db, const AuthContext& auth, std::chrono::seconds lifetime,
                            std::chrono::seconds grace) {
  const auto now = std::chrono::system_clock::now();
  IssuedSession issued;
  issued.context = auth;
  // The new token is the current one, so the copied flag is cleared.
  issued.context.via_previous_token = false;
  issued.access_token = new_token();
  Transaction tx(db);
  if (auth.in_support_session()) {
    Stmt s = db.prepare("SELECT expires_at FROM auth_sessions WHERE id = ?");
    s.bind_all(auth.session_id);
    if (s.step()) issued.expires_at = s.text_at(0);
  } else {
    issued.expires_at = iso_utc(now + lifetime);
  }
  // The current hash moves into previous_token_hash, so only the one token just replaced keeps
  // working. Renewing twice within the grace window drops the first token at once.
  db.run(
      "UPDATE auth_sessions SET previous_token_hash = token_hash, previous_valid_until = ?, token_hash = ?, "
      "expires_at = ? WHERE id = ?",
      iso_utc(now + grace), sha256_hex(issued.access_token), issued.expires_at, auth.session_id);
  tx.commit();
  return issued;
}

void revoke_session(Db& db, std::int64_t session_id, std::string_view reason) {
  Transaction tx(db);
  const std::string now = now_iso();
  // "revoked_at IS NULL" keeps the first revocation's time and reason when a session is revoked
  // twice.
  db.run("UPDATE auth_sessions SET revoked_at = ?, revoked_reason = ? WHERE id = ? AND revoked_at IS NULL", now,
         reason, session_id);
  // For an ordinary session the subquery yields NULL, so no access row changes.
  db.run(
      "UPDATE support_accesses SET ended_at = ? WHERE ended_at IS NULL AND id = "
      "(SELECT support_access_id FROM auth_sessions WHERE id = ?)",
      now, session_id);
  tx.commit();
}

void revoke_user_sessions(Db& db, std::int64_t user_id, std::string_view reason, std::optional<std::int64_t> keep) {
  std::vector<std::int64_t> ids;
  {
    Stmt s = db.prepare("SELECT id FROM auth_sessions WHERE user_id = ? AND revoked_at IS NULL");
    s.bind_all(user_id);
    while (s.step()) {
      // With keep empty, the comparison never matches, so every live session is revoked.
      if (s.int_at(0) != keep) ids.push_back(s.int_at(0));
    }
  }
  for (const auto id : ids) revoke_session(db, id, reason);
}

void require_owner(const AuthContext& auth) {
  if (auth.role != "owner") throw text_error(403, "Solo un administrador de la empresa puede hacer esto.");
}

void require_platform_admin(const AuthContext& auth) {
  // A platform admin working inside a support session is refused too, so the staff member's own
  // powers are not available while acting as an owner.
  if (!auth.is_platform_admin || auth.in_support_session()) {
    throw text_error(403, "Solo el equipo de soporte de Quelmora puede hacer esto.");
  }
}

void forbid_support_session(const AuthContext& auth) {
  if (auth.in_support_session()) {
    throw text_error(403, "Esto no está disponible durante una sesión de soporte.");
  }
}

}  // namespace quelmora::service
