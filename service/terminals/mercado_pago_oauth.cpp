#include "terminals/mercado_pago_oauth.hpp"

#include "terminals/terminal_accounts.hpp"

namespace quelmora::service {

std::string start_mercado_pago_oauth(Db& db, std::int64_t company_id, std::int64_t user_id, TimePoint now) {
  const std::string state = new_token();
  db.run(
      "INSERT INTO terminal_oauth_states (state_hash, company_id, user_id, created_at, expires_at) "
      "VALUES (?, ?, ?, ?, ?)",
      sha256_hex(state), company_id, user_id, iso_utc(now), iso_utc(now + kOAuthStateLifetime));
  return state;
}

std::optional<std::int64_t> finish_mercado_pago_oauth(Db& db, const SecretBox& box, const std::string& state,
                                                      TimePoint now) {
  const std::string at = iso_utc(now);
  Transaction tx(db);
  // Taken in the same write that checks it: a second opening of the address finds it used.
  db.run(
      "UPDATE terminal_oauth_states SET used_at = ? WHERE state_hash = ? AND used_at IS NULL AND expires_at > ?", at,
      sha256_hex(state), at);
  if (db.changes() != 1) return std::nullopt;
  const auto company_id = db.scalar("SELECT company_id FROM terminal_oauth_states WHERE state_hash = ?", sha256_hex(state));
  if (!company_id) return std::nullopt;
  // What Mercado Pago would hand back for the account: a token of its own, kept sealed.
  AccountCredentials credentials;
  credentials.secret = json{{"access_token", "mp-sim-access-" + new_token()}};
  connect_account(db, box, *company_id, CloudProvider::MercadoPagoPoint, credentials, at);
  tx.commit();
  return company_id;
}

}  // namespace quelmora::service
