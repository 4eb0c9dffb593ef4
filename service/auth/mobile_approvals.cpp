/*
 * Runs phone approvals for two purposes, a sign-in from another computer ('login') and the unlock
 * of a locked screen ('screen_unlock'), all kept as rows of mobile_approvals. A start call inserts
 * a pending row that holds only SHA-256 hashes of two tokens, and pushes the phone's link to the
 * user. The waiting side then polls with its token, while the phone, signed in as the same user,
 * reads and decides with the other. A row moves from pending to approved or denied, and an
 * approved one moves to consumed on the first poll that claims it. Every claim and decision is a
 * conditional UPDATE whose changed-row count decides which call won.
 */
#include "auth/mobile_approvals.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include "common/base64url.hpp"
#include "common/clock.hpp"
#include "common/company_scope.hpp"
#include "store/outbox.hpp"
#include "store/secrets.hpp"

namespace quelmora::service {

namespace {

// Both an unknown token and another user's request answer 404 with this text, so a caller cannot
// tell an existing request of someone else from none.
constexpr const char* kNotYours = "Esta solicitud no existe o no es tuya. ¿Escaneaste el código correcto?";
constexpr const char* kUnknownPending = "Esta solicitud de ingreso no existe. Vuelve a ingresar.";
// Counted per user and per purpose over pending, unexpired rows: with five already waiting, the
// sixth start is refused with 429.
constexpr int kMaxWaitingPerUser = 5;
// The insert stores pushes = 1 for the first announcement, so resend_login_approval allows four
// more: pushes goes 1→2→3→4→5, and the next call meets 5 >= 5.
constexpr int kMaxPushes = 5;
// An approval that arrives at the last second can still be collected by the next poll.
constexpr auto kCollectGrace = std::chrono::seconds(30);

// A mobile_approvals row as find reads it; the optional fields are columns that may be NULL, and
// expires_at stays as text so it can be compared with iso_utc output.
struct Row {
  std::int64_t id = 0;
  std::string purpose;
  std::int64_t user_id = 0;
  std::int64_t company_id = 0;
  std::string status;
  std::optional<std::int64_t> requester_session_id;
  std::optional<std::string> requester_label;
  std::optional<std::string> requester_ip;
  std::int64_t pushes = 0;
  std::string expires_at;
};

// Looks a request up by the SHA-256 hex of a token in the given hash column. The column name is
// spliced into the SQL, so callers pass only literal column names. Empty tokens and tokens over
// 200 characters answer nothing without querying.
std::optional<Row> find(Db& db, const char* column, std::string_view token) {
  if (token.empty() || token.size() > 200) return std::nullopt;
  Stmt s = db.prepare(fmt::format(
      "SELECT id, purpose, user_id, company_id, status, requester_session_id, requester_label, requester_ip, pushes, "
      "expires_at FROM mobile_approvals WHERE {} = ?",
      column));
  s.bind_all(sha256_hex(token));
  if (!s.step()) return std::nullopt;
  return Row{s.int_at(0),         s.text_at(1),         s.int_at(2),          s.int_at(3), s.text_at(4),
             s.opt_int_at(5),     s.opt_text_at(6),     s.opt_text_at(7),     s.int_at(8), s.text_at(9)};
}

// The stored state as the client sees it: waiting past the deadline is "expired".
std::string effective_status(const Row& row) {
  const auto now = std::chrono::system_clock::now();
  // Deadlines are compared as text, so this relies on expires_at and iso_utc sharing one layout. A
  // pending row with expires_at 10:00:00 already counts as expired at 10:00:00 (<=).
  if (row.status == "pending" && row.expires_at <= iso_utc(now)) return "expired";
  // An approved row lapses only 30 seconds after its deadline: with expires_at 10:00:00, a poll at
  // 10:00:20 still sees approved, and one at 10:00:31 sees expired.
  if (row.status == "approved" && row.expires_at <= iso_utc(now - kCollectGrace)) return "expired";
  // Denied and consumed rows, and rows still within their time, keep the stored status.
  return row.status;
}

std::string shown_company_name(Db& db, std::int64_t company_id) {
  // A display name that is blank after trimming falls back to the company's name; a missing
  // company falls back to the fixed name below.
  Stmt s = db.prepare("SELECT COALESCE(NULLIF(TRIM(display_name), ''), name) FROM companies WHERE id = ?");
  s.bind_all(company_id);
  return s.step() ? s.text_at(0) : std::string("Quelmora");
}

// Pushes the approval link to the row's user. Only user_id, company_id and requester_label of the
// row are read, which lets start_login_approval pass a partly filled Row. It is called inside the
// caller's transaction, before its commit.
void announce(Db& db, const Row& row, std::string_view unlock_url) {
  std::string email;
  {
    Stmt u = db.prepare("SELECT email FROM users WHERE id = ?");
    u.bind_all(row.user_id);
    // A user without a row gets an empty address rather than an error.
    if (u.step()) email = u.text_at(0);
  }
  const std::string body = fmt::format(
      "Alguien quiere entrar a tu cuenta de {} desde {}. Si eres tú, toca para aprobar; si no, recházalo.",
      shown_company_name(db, row.company_id), row.requester_label.value_or("un dispositivo"));
  send_push(db, OutgoingMessage{row.company_id, row.user_id, email, "Aprueba el inicio de sesión en Quelmora", body,
                                unlock_url});
}

// The phone's token follows from the waiting computer's (a keyed hash), never the other way round:
// a resend can rebuild the phone's link from the poll token without storing it.
std::string approve_token_for(std::string_view pending_token) {
  unsigned char out[32];
  // BLAKE2b keyed with the label gives 32 bytes, and the same pending token always yields the same
  // approve token; approve_token_hash stores the SHA-256 of this result.
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>("quelmora-approve"), 16,
                     reinterpret_cast<const unsigned char*>(pending_token.data()), pending_token.size());
  const std::string token = base64url_encode(std::string_view(reinterpret_cast<const char*>(out), sizeof out));
  // The raw bytes are wiped once encoded; only the text form leaves the function.
  sodium_memzero(out, sizeof out);
  return token;
}

std::string unlock_url_for(const Config& config, std::string_view approve_token) {
  return fmt::format("{}/desbloquear/{}", config.public_origin, approve_token);
}

}  // namespace

PendingLogin start_login_approval(Db& db, const Config& config, std::int64_t user_id,
                                  const ApprovalRequester& requester) {
  const auto now = std::chrono::system_clock::now();
  // One transaction covers the count, the insert and the announcement, so they commit together.
  Transaction tx(db);
  const auto company = db.scalar("SELECT company_id FROM users WHERE id = ?", user_id);
  // An unknown user raises a plain runtime_error here, not an HTTP error.
  if (!company) throw std::runtime_error("start_login_approval: unknown user");
  const std::int64_t company_id = *company;
  // Only unexpired pending sign-ins count; screen-unlock requests have their own limit in
  // start_unlock_approval.
  const auto waiting = db.scalar(
      "SELECT COUNT(*) FROM mobile_approvals WHERE user_id = ? AND purpose = 'login' AND status = 'pending' "
      "AND expires_at > ?",
      user_id, iso_utc(now));
  if (waiting.value_or(0) >= kMaxWaitingPerUser) {
    throw text_error(429, "Ya hay varias solicitudes de ingreso esperando tu celular. Espera unos minutos.");
  }
  // Only the pending token is random; the approve token is derived from it, and neither is stored
  // in clear.
  const std::string pending_token = new_token();
  const std::string approve_token = approve_token_for(pending_token);
  // The answer carries the clear tokens once; the deadline is now plus config.approval_lifetime.
  PendingLogin out{pending_token, unlock_url_for(config, approve_token), iso_utc(now + config.approval_lifetime)};
  db.run(
      "INSERT INTO mobile_approvals (purpose, user_id, company_id, poll_token_hash, approve_token_hash, "
      "requester_session_id, requester_label, requester_ip, pushes, created_at, expires_at) "
      "VALUES ('login', ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)",
      user_id, company_id, sha256_hex(pending_token), sha256_hex(approve_token), requester.session_id,
      requester.label, requester.ip, iso_utc(now), out.expires_at);
  // Holds just the fields announce reads; id, status and the rest stay default.
  Row row;
  row.user_id = user_id;
  row.company_id = company_id;
  row.requester_label = requester.label;
  announce(db, row, out.unlock_url);
  // Committed only after announce returns, so the row and its announcement are kept together.
  tx.commit();
  return out;
}

PendingLogin start_unlock_approval(Db& db, const Config& config, const AuthContext& caller,
                                   const ApprovalRequester& requester) {
  const auto now = std::chrono::system_clock::now();
  Transaction tx(db);
  // Counts only this user's pending, unexpired screen unlocks, across all of their sessions.
  const auto waiting = db.scalar(
      "SELECT COUNT(*) FROM mobile_approvals WHERE user_id = ? AND purpose = 'screen_unlock' AND status = 'pending' "
      "AND expires_at > ?",
      caller.user_id, iso_utc(now));
  if (waiting.value_or(0) >= kMaxWaitingPerUser) {
    throw text_error(429, "Ya hay varios avisos esperando tu celular. Espera unos minutos o usa otro método.");
  }
  const std::string poll_token = new_token();
  const std::string approve_token = approve_token_for(poll_token);
  PendingLogin out{poll_token, unlock_url_for(config, approve_token), iso_utc(now + config.approval_lifetime)};
  // requester_session_id is the caller's own session, not requester.session_id;
  // unlock_approval_status later accepts polls only from this session.
  db.run(
      "INSERT INTO mobile_approvals (purpose, user_id, company_id, poll_token_hash, approve_token_hash, "
      "requester_session_id, requester_label, requester_ip, pushes, created_at, expires_at) "
      "VALUES ('screen_unlock', ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)",
      caller.user_id, caller.company_id, sha256_hex(poll_token), sha256_hex(approve_token), caller.session_id,
      requester.label, requester.ip, iso_utc(now), out.expires_at);
  std::string email;
  {
    Stmt u = db.prepare("SELECT email FROM users WHERE id = ?");
    u.bind_all(caller.user_id);
    if (u.step()) email = u.text_at(0);
  }
  const std::string body = fmt::format("Tu pantalla de Quelmora en {} está bloqueada. Toca para desbloquearla.",
                                       requester.label.empty() ? std::string("el computador") : requester.label);
  send_push(db, OutgoingMessage{caller.company_id, caller.user_id, email, "Desbloquea Quelmora", body,
                                out.unlock_url});
  tx.commit();
  return out;
}

std::string unlock_approval_status(Db& db, std::string_view poll_token, const AuthContext& caller) {
  const auto row = find(db, "poll_token_hash", poll_token);
  // The poll must come from the session that started the unlock; a login row or another session's
  // poll gets the same 404 as an unknown token.
  if (!row || row->purpose != "screen_unlock" || row->requester_session_id != caller.session_id) {
    throw text_error(404, kNotYours);
  }
  const std::string status = effective_status(*row);
  // Pending, denied and expired are passed through. An approved row past its 30-second grace
  // already reads as expired here and unlocks nothing.
  if (status != "approved" && status != "consumed") return status;
  // The approval unlocks this session once; later polls keep answering that it was approved.
  if (status == "approved") {
    Transaction tx(db);
    // The AND status = 'approved' guard makes the claim happen once: two concurrent polls can both
    // reach here, but only one changes a row, and only that one clears the lock.
    db.run("UPDATE mobile_approvals SET status = 'consumed', consumed_at = ? WHERE id = ? AND status = 'approved'",
           now_iso(), row->id);
    if (db.changes() == 1) db.run("UPDATE auth_sessions SET screen_locked_at = NULL WHERE id = ?", caller.session_id);
    tx.commit();
  }
  // Both the claiming poll and any later poll that sees consumed answer approved.
  return "approved";
}

json collect_login_approval(Db& db, const Config& config, std::string_view pending_token, const SessionOrigin& origin) {
  // The transaction spans the read, the claim and the session creation, so these commit together.
  Transaction tx(db);
  const auto row = find(db, "poll_token_hash", pending_token);
  if (!row || row->purpose != "login") throw text_error(404, kUnknownPending);
  const std::string status = effective_status(*row);
  // Pending, denied, expired and consumed requests are reported without a token.
  if (status != "approved") return json{{"status", status}};

  // Collected once: the session goes to the first poll that turns the request consumed.
  const std::string now = now_iso();
  db.run("UPDATE mobile_approvals SET status = 'consumed', consumed_at = ? WHERE id = ? AND status = 'approved'", now,
         row->id);
  // Another poll claimed the request first, so this one gets no session.
  if (db.changes() != 1) return json{{"status", "consumed"}};
  // A user deactivated after approving still consumes the request, committed here, and is told
  // expired, so the approval cannot be collected later.
  if (db.scalar("SELECT is_active FROM users WHERE id = ?", row->user_id).value_or(0) == 0) {
    tx.commit();
    return json{{"status", "expired"}};
  }
  const IssuedSession session = open_session(db, row->user_id, config.session_lifetime, origin);
  // Records which session the approval produced.
  db.run("UPDATE mobile_approvals SET issued_session_id = ? WHERE id = ?", session.context.session_id, row->id);
  const CompanyScope scope(db, session.context);
  json answer{{"status", "approved"},
              {"access_token", session.access_token},
              {"token_type", "bearer"},
              {"expires_at", session.expires_at},
              {"user", scope.user()},
              {"company", scope.company()}};
  // Committed only after the answer, with the user and company, has been built.
  tx.commit();
  return answer;
}

json resend_login_approval(Db& db, const Config& config, std::string_view pending_token) {
  Transaction tx(db);
  const auto row = find(db, "poll_token_hash", pending_token);
  if (!row || row->purpose != "login") throw text_error(404, kUnknownPending);
  // Expired, approved, denied and consumed requests all get 409.
  if (effective_status(*row) != "pending") {
    throw text_error(409, "Esta solicitud ya no está pendiente. Vuelve a ingresar para pedir un código nuevo.");
  }
  if (row->pushes >= kMaxPushes) {
    throw text_error(429, "Ya reenviamos la notificación varias veces. Escanea el código con tu celular.");
  }
  // Counted before the push, within the same transaction.
  db.run("UPDATE mobile_approvals SET pushes = pushes + 1 WHERE id = ?", row->id);
  // The phone link is rebuilt from the pending token, which works because approve_token_for is
  // deterministic; the stored hashes are not needed.
  announce(db, *row, unlock_url_for(config, approve_token_for(pending_token)));
  tx.commit();
  return json{{"message", "Te reenviamos la notificación al celular."}};
}

json approval_info(Db& db, const Config& config, std::string_view approve_token, const AuthContext& caller) {
  (void)config;
  // Matched on the approve token alone, then held to the caller's user and company. Purposes are
  // not filtered, so both login and unlock rows show here.
  const auto row = find(db, "approve_token_hash", approve_token);
  if (!row || row->user_id != caller.user_id || row->company_id != caller.company_id) {
    throw text_error(404, kNotYours);
  }
  Stmt u = db.prepare("SELECT full_name FROM users WHERE id = ?");
  u.bind_all(row->user_id);
  // A missing user gives an empty name.
  const std::string full_name = u.step() ? u.text_at(0) : std::string();
  // Absent optional columns become JSON null rather than empty strings.
  auto opt = [](const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); };
  return json{{"purpose", row->purpose},
              {"company_display_name", shown_company_name(db, row->company_id)},
              {"requester_full_name", full_name},
              {"requester_label", opt(row->requester_label)},
              {"requester_ip", opt(row->requester_ip)},
              {"expires_at", row->expires_at},
              // An unlock that the computer already took is, for the phone, simply approved.
              {"status", row->purpose == "screen_unlock" && row->status == "consumed" ? std::string("approved")
                                                                                       : effective_status(*row)}};
}

void decide_approval(Db& db, const Config& config, std::string_view approve_token, const AuthContext& caller,
                     bool approve) {
  (void)config;
  // Checked before any lookup, so a support session is refused even for a token that does not
  // exist.
  forbid_support_session(caller);
  Transaction tx(db);
  const auto row = find(db, "approve_token_hash", approve_token);
  if (!row || row->user_id != caller.user_id || row->company_id != caller.company_id) {
    throw text_error(404, kNotYours);
  }
  const std::string status = effective_status(*row);
  // Only a pending row within its deadline can be decided; expired rows and already answered rows
  // get distinct 409 texts.
  if (status == "expired") throw text_error(409, "La solicitud expiró. Genera un código nuevo en el computador.");
  if (status != "pending") throw text_error(409, "Esta solicitud ya fue respondida.");
  // Approving from the session that is waiting is refused, but denying from it is allowed.
  if (approve && row->requester_session_id == caller.session_id) {
    throw text_error(403,
                     "No puedes aprobar desde la misma sesión que está esperando. Apruébalo desde tu celular u otro "
                     "dispositivo con tu sesión abierta.");
  }
  // The pending guard keeps a racing second decision from overwriting the first; the losing call
  // then fails the change check below.
  db.run(
      "UPDATE mobile_approvals SET status = ?, decided_at = ?, decided_by_session_id = ? WHERE id = ? AND status = "
      "'pending'",
      approve ? "approved" : "denied", now_iso(), caller.session_id, row->id);
  if (db.changes() != 1) throw text_error(409, "Esta solicitud ya fue respondida.");
  tx.commit();
}

}  // namespace quelmora::service
