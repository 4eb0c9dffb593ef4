/*
 * Keeps WebAuthn ceremonies and credentials in the database and builds the option objects that
 * browsers need. start_ceremony creates a ceremony row; authentication_options,
 * registration_options and credential_test_options call it. take_ceremony claims that row once
 * when the answer comes back, and register_credential or check_assertion then check the answer
 * against the claimed challenge and write the credential row. Credential tests add a second step:
 * record_proof marks the checked ceremony, and take_proof later consumes that mark for one
 * credential. Each single-use step is a conditional UPDATE followed by a check of db.changes(), so
 * of two concurrent requests only one can succeed.
 */
#include "auth/webauthn/store.hpp"

#include <sodium.h>

#include "auth/webauthn/cose.hpp"
#include "common/base64url.hpp"
#include "common/clock.hpp"
#include "store/secrets.hpp"

namespace quelmora::service::webauthn {

namespace {

constexpr const char* kCeremonyGone = "La verificación con huella venció o ya se usó. Vuelve a intentarlo.";
constexpr const char* kNoCredentials = "Esta cuenta no tiene huella registrada en este equipo.";
// Browser-side timeout sent in the options; the server-side expiry is config.ceremony_lifetime and
// is set apart from it.
constexpr int kCeremonyTimeoutMs = 60000;

// libsodium's randombytes_buf fills the buffer; 32 bytes become a 43-character base64url string.
std::string random_bytes(std::size_t n) {
  std::string out(n, '\0');
  randombytes_buf(out.data(), out.size());
  return out;
}

// Builds the credential descriptors shared by allowCredentials and excludeCredentials, in
// insertion order.
json descriptors(Db& db, std::int64_t user_id) {
  Stmt s = db.prepare("SELECT credential_id, transports FROM webauthn_credentials WHERE user_id = ? ORDER BY id");
  s.bind_all(user_id);
  json list = json::array();
  while (s.step()) {
    json d{{"id", s.text_at(0)}, {"type", "public-key"}};
    // Transports are stored as JSON text. Parsing without exceptions turns bad text into a
    // discarded value and SQL NULL into null; neither is an array, so the field is left out.
    const json transports = json::parse(s.opt_text_at(1).value_or("null"), nullptr, false);
    if (transports.is_array() && !transports.empty()) d["transports"] = transports;
    list.push_back(std::move(d));
  }
  return list;
}

std::string user_handle(Db& db, std::int64_t user_id) {
  {
    // Scoped so the read statement is finished before the UPDATE below.
    Stmt existing = db.prepare("SELECT webauthn_user_handle FROM users WHERE id = ?");
    existing.bind_all(user_id);
    if (existing.step() && !existing.null_at(0)) return existing.text_at(0);
  }
  // Random, so the handle that authenticators keep says nothing about the account.
  const std::string handle = base64url_encode(random_bytes(32));
  // The IS NULL guard lets the first writer win when two requests race; both then read back the
  // one stored handle, not their own.
  db.run("UPDATE users SET webauthn_user_handle = ? WHERE id = ? AND webauthn_user_handle IS NULL", handle, user_id);
  Stmt again = db.prepare("SELECT webauthn_user_handle FROM users WHERE id = ?");
  again.bind_all(user_id);
  again.step();
  return again.text_at(0);
}

}  // namespace

RelyingParty relying_party(const Config& config) { return RelyingParty{config.webauthn_rp_id, config.webauthn_origins}; }

Ceremony start_ceremony(Db& db, const Config& config, std::string_view purpose, std::int64_t user_id,
                        std::optional<std::string> target_token_hash) {
  const auto now = std::chrono::system_clock::now();
  Ceremony c;
  // The id names the row to claim later, while the challenge is what the authenticator signs; the
  // two are drawn separately.
  c.ceremony_id = new_token();
  c.challenge = base64url_encode(random_bytes(32));
  c.user_id = user_id;
  c.target_token_hash = std::move(target_token_hash);
  // Ceremonies nobody finished are of no use a day later.
  db.run("DELETE FROM webauthn_ceremonies WHERE expires_at < ?", iso_utc(now - std::chrono::hours(24)));
  db.run(
      "INSERT INTO webauthn_ceremonies (ceremony_id, purpose, user_id, challenge, target_token_hash, created_at, "
      "expires_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
      c.ceremony_id, purpose, user_id, c.challenge, c.target_token_hash, iso_utc(now),
      iso_utc(now + config.ceremony_lifetime));
  return c;
}

Ceremony take_ceremony(Db& db, std::string_view ceremony_id, std::string_view purpose) {
  // The size bound refuses absurd ids before the database is touched, with the same answer as an
  // unknown id.
  if (ceremony_id.empty() || ceremony_id.size() > 200) throw text_error(400, kCeremonyGone);
  const std::string now = now_iso();
  // Claiming comes before reading: the conditional UPDATE changes one row only for the first
  // caller, so a replayed or concurrent answer gets 400 even if the first one later fails.
  db.run("UPDATE webauthn_ceremonies SET used_at = ? WHERE ceremony_id = ? AND used_at IS NULL", now, ceremony_id);
  if (db.changes() != 1) throw text_error(400, kCeremonyGone);
  Stmt s = db.prepare(
      "SELECT purpose, user_id, challenge, target_token_hash, expires_at FROM webauthn_ceremonies WHERE ceremony_id = ?");
  s.bind_all(ceremony_id);
  // The claim stays spent even when purpose or expiry fails here. Expiry is a text comparison of
  // timestamps, so expires_at and now must be written in the same fixed-width format.
  if (!s.step() || s.text_at(0) != purpose || s.text_at(4) <= now) throw text_error(400, kCeremonyGone);
  Ceremony c;
  c.ceremony_id = std::string(ceremony_id);
  c.user_id = s.int_at(1);
  c.challenge = s.text_at(2);
  c.target_token_hash = s.opt_text_at(3);
  return c;
}

json authentication_options(Db& db, const Config& config, std::string_view purpose, std::int64_t user_id,
                            std::optional<std::string> target_token_hash) {
  json allow = descriptors(db, user_id);
  // Checked before start_ceremony, so a user without credentials leaves no ceremony row.
  if (allow.empty()) throw text_error(404, kNoCredentials);
  const Ceremony c = start_ceremony(db, config, purpose, user_id, std::move(target_token_hash));
  return json{{"ceremony_id", c.ceremony_id},
              {"challenge", c.challenge},
              {"timeout", kCeremonyTimeoutMs},
              {"rpId", config.webauthn_rp_id},
              {"allowCredentials", std::move(allow)},
              {"userVerification", "required"}};
}

json registration_options(Db& db, const Config& config, std::int64_t user_id, std::string_view resident_key) {
  std::string email, full_name;
  {
    // Read and finished before any write: a statement left open keeps an old snapshot, and the
    // write after it would fail at once if another request wrote meanwhile.
    Stmt u = db.prepare("SELECT email, full_name FROM users WHERE id = ?");
    u.bind_all(user_id);
    if (!u.step()) throw text_error(404, texts::kNotFound);
    email = u.text_at(0);
    full_name = u.text_at(1);
  }
  // The handle is fetched or created before the ceremony, so every write comes after the read
  // block above.
  const std::string handle = user_handle(db, user_id);
  const Ceremony c = start_ceremony(db, config, kPurposeRegistration, user_id);
  // excludeCredentials lists the user's existing credentials so that an authenticator already
  // registered is not enrolled twice. requireResidentKey is true only for the exact text required.
  return json{
      {"ceremony_id", c.ceremony_id},
      {"challenge", c.challenge},
      {"rp", {{"name", "Quelmora"}, {"id", config.webauthn_rp_id}}},
      {"user", {{"id", handle}, {"name", email}, {"displayName", full_name}}},
      {"pubKeyCredParams", json::array({{{"type", "public-key"}, {"alg", kEs256}},
                                        {{"type", "public-key"}, {"alg", kRs256}}})},
      {"timeout", kCeremonyTimeoutMs},
      {"attestation", "none"},
      {"excludeCredentials", descriptors(db, user_id)},
      {"authenticatorSelection",
       {{"authenticatorAttachment", "platform"},
        {"residentKey", resident_key},
        {"requireResidentKey", resident_key == "required"},
        {"userVerification", "required"}}},
  };
}

std::int64_t register_credential(Db& db, const Config& config, const Ceremony& ceremony, const json& credential,
                                 const std::optional<std::string>& device_name) {
  // The answer is checked against this ceremony's challenge before anything is stored.
  const NewCredential created = verify_registration(relying_party(config), ceremony.challenge, credential);
  const std::string id = base64url_encode(created.credential_id);
  // Credential ids are unique across all users: an id already stored for anyone is refused with
  // 409, never reassigned.
  if (db.scalar("SELECT 1 FROM webauthn_credentials WHERE credential_id = ?", id)) {
    throw text_error(409, "Esta huella ya está registrada en Quelmora.");
  }
  // The uint32 sign_count is widened to int64 for binding; transports go in as JSON text that
  // descriptors reads back.
  db.run(
      "INSERT INTO webauthn_credentials (user_id, credential_id, public_key, algorithm, sign_count, transports, "
      "device_name, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      ceremony.user_id, id, base64url_encode(created.cose_key), created.algorithm, static_cast<std::int64_t>(created.sign_count),
      json(created.transports).dump(), device_name, now_iso());
  return db.last_insert_id();
}

std::int64_t check_assertion(Db& db, const Config& config, const Ceremony& ceremony, const json& credential) {
  // Encoded to base64url to match the stored form before the lookup.
  const std::string id = base64url_encode(assertion_credential_id(credential));
  StoredCredential stored;
  std::int64_t row = 0;
  {
    Stmt s = db.prepare(R"sql(
SELECT c.id, c.public_key, c.sign_count, u.webauthn_user_handle
FROM webauthn_credentials c JOIN users u ON u.id = c.user_id
WHERE c.credential_id = ? AND c.user_id = ?)sql");
    s.bind_all(id, ceremony.user_id);
    // Because c.user_id must match the ceremony's user, a credential of another account answers
    // 404 like an unknown one.
    if (!s.step()) throw text_error(404, kNoCredentials);
    // Decoding cannot fail here, because id was just produced by base64url_encode.
    stored.credential_id = *base64url_decode(id);
    stored.cose_key = base64url_decode(s.text_at(1)).value_or("");
    // The stored counter came from a uint32, so narrowing it back keeps its value.
    stored.sign_count = static_cast<std::uint32_t>(s.int_at(2));
    if (!s.null_at(3)) stored.user_handle = base64url_decode(s.text_at(3));
    row = s.int_at(0);
  }
  // The lookup statement is already closed before this check and the UPDATE after it.
  const std::uint32_t count = verify_assertion(relying_party(config), ceremony.challenge, credential, stored);
  // Only forward: two assertions racing cannot move the counter back.
  db.run("UPDATE webauthn_credentials SET sign_count = MAX(sign_count, ?), last_used_at = ? WHERE id = ?",
         static_cast<std::int64_t>(count), now_iso(), row);
  return row;
}

json credential_test_options(Db& db, const Config& config, std::int64_t user_id, std::int64_t credential_row) {
  json allow = json::array();
  {
    // Only this one credential is offered, so the test cannot be passed with another of the user's
    // credentials.
    Stmt s = db.prepare("SELECT credential_id, transports FROM webauthn_credentials WHERE id = ? AND user_id = ?");
    s.bind_all(credential_row, user_id);
    if (!s.step()) throw text_error(404, "Esta credencial no existe.");
    json d{{"id", s.text_at(0)}, {"type", "public-key"}};
    const json transports = json::parse(s.opt_text_at(1).value_or("null"), nullptr, false);
    if (transports.is_array() && !transports.empty()) d["transports"] = transports;
    allow.push_back(std::move(d));
  }
  const Ceremony c =
      start_ceremony(db, config, kPurposeCredentialTest, user_id, credential_test_target(credential_row));
  return json{{"ceremony_id", c.ceremony_id},
              {"challenge", c.challenge},
              {"timeout", kCeremonyTimeoutMs},
              {"rpId", config.webauthn_rp_id},
              {"allowCredentials", std::move(allow)},
              {"userVerification", "required"}};
}

// For row 42 this gives credential:42.
std::string credential_test_target(std::int64_t credential_row) {
  return "credential:" + std::to_string(credential_row);
}

void record_proof(Db& db, std::string_view ceremony_id) {
  // Overwrites proven_at on each call, which restarts the window that take_proof allows.
  db.run("UPDATE webauthn_ceremonies SET proven_at = ? WHERE ceremony_id = ?", now_iso(), ceremony_id);
}

bool take_proof(Db& db, const Config& config, std::int64_t user_id, std::int64_t credential_row,
                std::string_view ceremony_id) {
  // Same id bounds as take_ceremony, but answered with false instead of a thrown 400.
  if (ceremony_id.empty() || ceremony_id.size() > 200) return false;
  // Example: with a five-minute lifetime, a proof recorded at 12:00 passes until just before
  // 12:05, since proven_at must be later than now minus the lifetime. The UPDATE checks every
  // binding at once and changes one row only for the first call.
  const auto now = std::chrono::system_clock::now();
  // A proof is good for as long as a ceremony lives after the test that made it.
  db.run(
      "UPDATE webauthn_ceremonies SET proof_used_at = ? WHERE ceremony_id = ? AND purpose = ? AND user_id = ? "
      "AND target_token_hash = ? AND proven_at IS NOT NULL AND proven_at > ? AND proof_used_at IS NULL",
      iso_utc(now), ceremony_id, kPurposeCredentialTest, user_id, credential_test_target(credential_row),
      iso_utc(now - config.ceremony_lifetime));
  return db.changes() == 1;
}

bool has_credentials(Db& db, std::int64_t user_id) {
  // LIMIT 1 stops at the first row; only whether one exists matters.
  return db.scalar("SELECT 1 FROM webauthn_credentials WHERE user_id = ? LIMIT 1", user_id).has_value();
}

json list_credentials(Db& db, std::int64_t user_id) {
  Stmt s = db.prepare(
      "SELECT id, device_name, created_at, last_used_at FROM webauthn_credentials WHERE user_id = ? ORDER BY id");
  s.bind_all(user_id);
  json list = json::array();
  while (s.step()) {
    // SQL NULL in device_name or last_used_at becomes JSON null, not an empty string.
    list.push_back(json{{"id", s.int_at(0)},
                        {"device_name", s.null_at(1) ? json(nullptr) : json(s.text_at(1))},
                        {"created_at", s.text_at(2)},
                        {"last_used_at", s.null_at(3) ? json(nullptr) : json(s.text_at(3))}});
  }
  return list;
}

}  // namespace quelmora::service::webauthn
