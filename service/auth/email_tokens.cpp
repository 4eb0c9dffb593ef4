/*
 * Stores e-mail link tokens only as SHA-256 hashes, with their purpose, address and expiry, and
 * redeems each one once. Redemption sorts a token into unknown, already used, expired or accepted.
 * An accepted token also uses up the user's other open tokens of that purpose.
 */
#include "auth/email_tokens.hpp"

#include "common/clock.hpp"
#include "store/secrets.hpp"

namespace quelmora::service {

namespace {
const char* name_of(EmailTokenPurpose purpose) {
  switch (purpose) {
    case EmailTokenPurpose::PasswordReset: return "password_reset";
    case EmailTokenPurpose::RecoveryLogin: return "recovery_login";
    case EmailTokenPurpose::RecoveryConfirm: return "recovery_confirm";
  }
  return "";
}
}  // namespace

std::string issue_email_token(Db& db, EmailTokenPurpose purpose, std::int64_t user_id, std::string_view address,
                              std::chrono::seconds lifetime) {
  const auto now = std::chrono::system_clock::now();
  const std::string token = new_token();
  // Only confirmation links replace their predecessors; earlier unused ones are marked used before
  // the new row is added.
  if (purpose == EmailTokenPurpose::RecoveryConfirm) {
    db.run("UPDATE email_tokens SET used_at = ? WHERE user_id = ? AND purpose = ? AND used_at IS NULL", iso_utc(now),
           user_id, name_of(purpose));
  }
  db.run(
      "INSERT INTO email_tokens (purpose, user_id, token_hash, address, created_at, expires_at) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      name_of(purpose), user_id, sha256_hex(token), address, iso_utc(now), iso_utc(now + lifetime));
  return token;
}

UsedEmailToken use_email_token(Db& db, EmailTokenPurpose purpose, std::string_view token) {
  UsedEmailToken result;
  // An empty token or one over 200 characters is answered Unknown without a query.
  if (token.empty() || token.size() > 200) return result;
  std::int64_t id = 0;
  bool used = false;
  std::string expires_at;
  {
    Stmt s = db.prepare(
        "SELECT id, user_id, address, expires_at, used_at FROM email_tokens WHERE token_hash = ? AND purpose = ?");
    s.bind_all(sha256_hex(token), name_of(purpose));
    if (!s.step()) return result;
    id = s.int_at(0);
    result.user_id = s.int_at(1);
    result.address = s.text_at(2);
    expires_at = s.text_at(3);
    used = !s.null_at(4);
  }
  const std::string now = now_iso();
  if (used) {
    result.outcome = UsedEmailToken::Outcome::Used;
    return result;
  }
  if (expires_at <= now) {
    result.outcome = UsedEmailToken::Outcome::Expired;
    return result;
  }
  // The conditional update settles a race: of two concurrent redemptions, the second changes no
  // row and is answered Used.
  db.run("UPDATE email_tokens SET used_at = ? WHERE id = ? AND used_at IS NULL", now, id);
  if (db.changes() != 1) {
    result.outcome = UsedEmailToken::Outcome::Used;
    return result;
  }
  // Any other open links of the same purpose for this user end now, so one reset cannot be
  // followed by another from an older e-mail.
  db.run("UPDATE email_tokens SET used_at = ? WHERE user_id = ? AND purpose = ? AND used_at IS NULL", now,
         result.user_id, name_of(purpose));
  result.outcome = UsedEmailToken::Outcome::Ok;
  return result;
}

}  // namespace quelmora::service
