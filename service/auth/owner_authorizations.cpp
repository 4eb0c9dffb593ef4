/*
 * Lets an owner authorize, from another device or by PIN, an action that a counter user may not do
 * alone, such as cancelling a sale. create_authorization stores a request holding hashes of a
 * counter token and a derived phone token, plus a six-digit code, and pushes the phone link to the
 * company's owners; the counter then polls authorization_status with its token. An owner reaches
 * the request by link or by code, reads it with authorization_detail or authorization_by_code, and
 * approves or denies it with decide_authorization. The guarded action then calls
 * require_owner_authorization, which lets an owner through, consumes a matching approved token
 * once, or checks an owner PIN.
 */
#include "auth/owner_authorizations.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include <array>
#include <vector>

#include "auth/pin.hpp"
#include "common/clock.hpp"
#include "common/money_text.hpp"
#include "store/outbox.hpp"
#include "store/secrets.hpp"

namespace quelmora::service {

namespace {

// Refusal texts for a non-owner caller, plus one 404 text shared by unknown tokens and by requests
// of another company.
constexpr const char* kOwnerOnly = "Solo el dueño puede autorizar acciones.";
constexpr const char* kUnknown = "Esta solicitud no existe o ya no está disponible.";
constexpr const char* kNoPendingCode = "No hay una solicitud pendiente con ese código.";

struct ActionKind {
  std::string_view type;
  // What the owner reads: the record's reference is filled in.
  const char* description;
};

// The only action types that accept an owner authorization; each description has one {} slot for
// the record's reference.
constexpr std::array<ActionKind, 5> kActions{{
    {"cancel_sale", "Cancelar la venta {}"},
    {"exchange_refund", "Devolver efectivo por un cambio de la venta {}"},
    {"cancel_work_order", "Cancelar el trabajo de taller N° {}"},
    {"override_work_order_price", "Entregar sin cobro el trabajo de taller N° {}"},
    {"cancel_reservation", "Cancelar la reserva N° {}"},
}};

// Sale actions name the sale by its sale_number; the others name the raw record id.
bool is_sale_action(std::string_view type) { return type == "cancel_sale" || type == "exchange_refund"; }

struct Row {
  std::int64_t id = 0;
  std::int64_t company_id = 0;
  std::string action_type;
  std::int64_t action_ref_id = 0;
  std::optional<std::int64_t> amount;
  std::string description;
  std::string status;
  std::optional<std::int64_t> requester_session_id;
  std::optional<std::string> requester_label;
  std::string expires_at;
};

// where is spliced into the SQL and uses ?1, so the one bound hash fills every placeholder;
// callers pass only the fixed fragments below. Empty tokens or tokens over 200 characters are not
// looked up.
std::optional<Row> find_by(Db& db, std::string_view where, std::string_view token) {
  if (token.empty() || token.size() > 200) return std::nullopt;
  Stmt s = db.prepare(fmt::format(
      "SELECT id, company_id, action_type, action_ref_id, amount, description, status, requester_session_id, "
      "requester_label, expires_at FROM owner_authorizations WHERE {}",
      where));
  s.bind_all(sha256_hex(token));
  if (!s.step()) return std::nullopt;
  return Row{s.int_at(0),      s.int_at(1),      s.text_at(2),     s.int_at(3),      s.opt_int_at(4),
             s.text_at(5),     s.text_at(6),     s.opt_int_at(7),  s.opt_text_at(8), s.text_at(9)};
}

std::optional<Row> find_for_counter(Db& db, std::string_view token) {
  return find_by(db, "use_token_hash = ?1", token);
}

// The owner reaches a request by the link's token or by the one its short code handed out.
std::optional<Row> find_for_owner(Db& db, std::string_view token) {
  // The same hash is tried against both columns through the shared ?1.
  return find_by(db, "approve_token_hash = ?1 OR code_token_hash = ?1", token);
}

// As the counter and the owner see it: anything still open past its deadline has lapsed.
std::string effective_status(const Row& row) {
  // An approved authorization lapses at its deadline with no grace, so it must be used before
  // expires_at. The text comparison relies on both sides sharing the now_iso layout.
  if ((row.status == "pending" || row.status == "approved") && row.expires_at <= now_iso()) return "expired";
  return row.status;
}

std::string shown_company_name(Db& db, std::int64_t company_id) {
  Stmt s = db.prepare("SELECT COALESCE(NULLIF(TRIM(display_name), ''), name) FROM companies WHERE id = ?");
  s.bind_all(company_id);
  return s.step() ? s.text_at(0) : std::string("Quelmora");
}

// The phone's token follows from the counter's (a keyed hash), never the other way round.
std::string approve_token_for(std::string_view token) {
  unsigned char out[32];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>("quelmora-authorize"), 18,
                     reinterpret_cast<const unsigned char*>(token.data()), token.size());
  // The 32 bytes become 64 lowercase hex characters, which form the phone token inside the
  // approval link.
  std::string hex(64, '\0');
  sodium_bin2hex(hex.data(), hex.size() + 1, out, sizeof out);
  sodium_memzero(out, sizeof out);
  return hex;
}

// A code the cashier can read out, not used by another request of the company still waiting.
std::string free_short_code(Db& db, std::int64_t company_id) {
  for (;;) {
    // randombytes_uniform gives a value from 0 to 999999, zero-padded to six digits: 42 becomes
    // 000042.
    const std::string code = fmt::format("{:06d}", randombytes_uniform(1000000));
    // Only codes of pending, unexpired requests of the same company block a draw; codes of
    // answered or lapsed requests can come back.
    if (!db.scalar("SELECT 1 FROM owner_authorizations WHERE company_id = ? AND short_code = ? AND status = 'pending' "
                   "AND expires_at > ?",
                   company_id, code, now_iso())) {
      return code;
    }
  }
}

std::string describe(Db& db, const AuthContext& requester, std::string_view action_type, std::int64_t ref_id,
                     bool refund) {
  // Falls back to the first kind if none matches; create_authorization rejects unknown types
  // before calling this.
  const ActionKind* kind = &kActions[0];
  for (const auto& k : kActions) {
    if (k.type == action_type) kind = &k;
  }
  std::string reference = std::to_string(ref_id);
  if (is_sale_action(action_type)) {
    // The request names the sale as the shop knows it, and only one of the caller's company.
    const auto number =
        db.scalar("SELECT sale_number FROM sales WHERE id = ? AND company_id = ?", ref_id, requester.company_id);
    if (!number) throw text_error(404, "La venta no existe.");
    // For example, sale id 310 with sale_number 57 reads "Cancelar la venta N° 57".
    reference = fmt::format("N° {}", *number);
  }
  std::string text = fmt::format(fmt::runtime(kind->description), reference);
  // The refund clause is added except for the two actions whose text already returns or waives
  // money; in the example above with refund set, the text ends in " y devolver el dinero".
  if (refund && action_type != "exchange_refund" && action_type != "override_work_order_price") {
    text += " y devolver el dinero";
  }
  return text;
}

// Only active owners with a PIN set, excluding platform admins, in id order; this is the list
// passed to check_pin.
std::vector<std::int64_t> owners_with_pin(Db& db, std::int64_t company_id) {
  Stmt s = db.prepare(
      "SELECT id FROM users WHERE company_id = ? AND role = 'owner' AND is_active = 1 AND is_platform_admin = 0 "
      "AND pin_hash IS NOT NULL ORDER BY id");
  s.bind_all(company_id);
  std::vector<std::int64_t> ids;
  while (s.step()) ids.push_back(s.int_at(0));
  return ids;
}

// Shared gate for owner pages: non-owners get 403, support sessions are refused by
// forbid_support_session, and a token that is unknown or belongs to another company gets 404.
Row owners_request(Db& db, const AuthContext& owner, std::string_view approve_token) {
  if (owner.role != "owner") throw text_error(403, kOwnerOnly);
  forbid_support_session(owner);
  const auto row = find_for_owner(db, approve_token);
  if (!row || row->company_id != owner.company_id) throw text_error(404, kUnknown);
  return *row;
}

void check_pending_and_other_session(const Row& row, const AuthContext& owner) {
  const std::string status = effective_status(row);
  if (status == "expired") throw text_error(409, "La solicitud expiró. Pide que generen una nueva.");
  if (status != "pending") throw text_error(409, "Esta solicitud ya fue respondida.");
  // An owner cannot approve from the session that created the request; the coded reason lets the
  // client tell this case apart.
  if (row.requester_session_id == owner.session_id) {
    throw coded_error(403, "Aprueba desde otro dispositivo con tu cuenta de dueño.", "same_session", "same_session");
  }
}

json detail_of(Db& db, const Row& row, std::string_view approve_token) {
  // The token echoed back is the one the page will approve or deny with; after a code lookup, it
  // is that lookup's fresh token.
  return json{{"token", std::string(approve_token)},
              {"company_display_name", shown_company_name(db, row.company_id)},
              {"action_type", row.action_type},
              {"description", row.description},
              {"amount", row.amount ? json(*row.amount) : json(nullptr)},
              {"requester_label", row.requester_label ? json(*row.requester_label) : json(nullptr)},
              {"expires_at", row.expires_at},
              {"status", effective_status(row)}};
}

ApiError refusal(std::string_view reason, const char* message) {
  // The reason string fills both code fields of the 403.
  return coded_error(403, message, std::string(reason), std::string(reason));
}

}  // namespace

bool is_authorized_action(std::string_view action_type) {
  for (const auto& k : kActions) {
    if (k.type == action_type) return true;
  }
  return false;
}

NewAuthorization create_authorization(Db& db, const Config& config, const AuthContext& requester,
                                      std::string_view action_type, std::int64_t action_ref_id, bool refund,
                                      std::optional<std::int64_t> amount) {
  // Validated before the transaction, so an unknown type fails as a field error on
  // body.action_type.
  if (!is_authorized_action(action_type)) {
    throw field_errors({{json{"body", "action_type"}, "Esta acción no requiere autorización del dueño."}});
  }
  const auto now = std::chrono::system_clock::now();
  Transaction tx(db);
  // May throw 404 for a sale outside the caller's company, before anything is written.
  const std::string description = describe(db, requester, action_type, action_ref_id, refund);
  std::string requester_label;
  {
    Stmt u = db.prepare("SELECT full_name FROM users WHERE id = ?");
    u.bind_all(requester.user_id);
    if (u.step()) requester_label = u.text_at(0);
  }
  // Only out.token stays with the counter. The phone token reaches owners through approve_url, and
  // both tokens are stored only as SHA-256 hashes.
  NewAuthorization out;
  out.token = new_token();
  const std::string approve_token = approve_token_for(out.token);
  // Drawn inside the same transaction as the insert that claims it.
  out.short_code = free_short_code(db, requester.company_id);
  out.approve_url = fmt::format("{}/autorizar/{}", config.public_origin, approve_token);
  out.expires_at = iso_utc(now + config.authorization_lifetime);
  db.run(
      "INSERT INTO owner_authorizations (company_id, action_type, action_ref_id, refund, amount, description, "
      "use_token_hash, approve_token_hash, short_code, requester_user_id, requester_session_id, requester_label, "
      "created_at, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      requester.company_id, action_type, action_ref_id, refund, amount, description, sha256_hex(out.token),
      sha256_hex(approve_token), out.short_code, requester.user_id, requester.session_id,
      requester_label.empty() ? std::nullopt : std::optional(requester_label), iso_utc(now), out.expires_at);

  // Each owner's phones hear of it; the link opens the request.
  std::vector<std::pair<std::int64_t, std::string>> owners;
  {
    // Every active non-admin owner is notified, whether or not they have a PIN.
    Stmt s = db.prepare(
        "SELECT id, email FROM users WHERE company_id = ? AND role = 'owner' AND is_active = 1 AND "
        "is_platform_admin = 0");
    s.bind_all(requester.company_id);
    while (s.step()) owners.emplace_back(s.int_at(0), s.text_at(1));
  }
  std::string body = fmt::format("{} pide tu autorización: {}.", requester_label.empty() ? "Alguien" : requester_label,
                                 description);
  // When an amount is given, it is appended as formatted by pesos.
  if (amount) body += fmt::format(" Monto: {}.", pesos(*amount));
  for (const auto& [id, email] : owners) {
    send_push(db, OutgoingMessage{requester.company_id, id, email, "Autoriza una acción en Quelmora", body,
                                  out.approve_url});
  }
  tx.commit();
  return out;
}

std::string authorization_status(Db& db, const AuthContext& caller, std::string_view token) {
  const auto row = find_for_counter(db, token);
  // The counter polls with its own token; another company's token reads as unknown.
  if (!row || row->company_id != caller.company_id) throw text_error(404, kUnknown);
  return effective_status(*row);
}

json authorization_detail(Db& db, const AuthContext& owner, std::string_view approve_token) {
  const Row row = owners_request(db, owner, approve_token);
  return detail_of(db, row, approve_token);
}

json authorization_by_code(Db& db, const AuthContext& owner, std::string_view short_code) {
  if (owner.role != "owner") throw text_error(403, kOwnerOnly);
  forbid_support_session(owner);
  // Anything other than six characters is refused without a query.
  if (short_code.size() != 6) throw text_error(404, kNoPendingCode);
  Transaction tx(db);
  std::int64_t id = 0;
  {
    Stmt s = db.prepare(
        "SELECT id FROM owner_authorizations WHERE company_id = ? AND short_code = ? AND status = 'pending' AND "
        "expires_at > ? ORDER BY id DESC LIMIT 1");
    s.bind_all(owner.company_id, short_code, now_iso());
    if (!s.step()) throw text_error(404, kNoPendingCode);
    id = s.int_at(0);
  }
  // Only hashes of the link's token are kept, so the code hands out a token of its own (the
  // latest lookup's) for the page to approve or deny with.
  const std::string token = new_token();
  // Each lookup replaces the stored code token, so only the latest code lookup's token works; the
  // link token is unaffected.
  db.run("UPDATE owner_authorizations SET code_token_hash = ? WHERE id = ?", sha256_hex(token), id);
  // The row is found by the hash just written, within the same transaction.
  const auto row = find_for_owner(db, token);
  json detail = detail_of(db, *row, token);
  tx.commit();
  return detail;
}

// Runs the same checks as an approval without changing the request.
void check_can_approve(Db& db, const AuthContext& owner, std::string_view approve_token) {
  const Row row = owners_request(db, owner, approve_token);
  check_pending_and_other_session(row, owner);
}

void decide_authorization(Db& db, const AuthContext& owner, std::string_view approve_token, bool approve,
                          std::string_view with) {
  Transaction tx(db);
  const Row row = owners_request(db, owner, approve_token);
  // Approving needs a pending request and a different session; denying needs only a pending
  // request, so it may come from the requesting session.
  if (approve) {
    check_pending_and_other_session(row, owner);
  } else if (effective_status(row) != "pending") {
    throw text_error(409, "Esta solicitud ya fue respondida.");
  }
  // decided_with is recorded only for approvals. The pending guard, together with the change count
  // below, turns a racing second decision into a 409.
  db.run(
      "UPDATE owner_authorizations SET status = ?, decided_at = ?, decided_by_user_id = ?, decided_by_session_id = ?, "
      "decided_with = ? WHERE id = ? AND status = 'pending'",
      approve ? "approved" : "denied", now_iso(), owner.user_id, owner.session_id,
      approve ? std::optional(std::string(with)) : std::nullopt, row.id);
  if (db.changes() != 1) throw text_error(409, "Esta solicitud ya fue respondida.");
  tx.commit();
}

OwnerAuthorization require_owner_authorization(Db& db, const Config& config, PasswordGuards& guards,
                                               const AuthContext& caller, std::string_view action_type,
                                               std::int64_t action_ref_id, std::optional<std::int64_t> amount,
                                               const json& body) {
  // An owner needs no approval: the result names the owner as approver and carries no request id.
  if (caller.role == "owner") return OwnerAuthorization{"owner", caller.user_id, std::nullopt};

  // A field counts only when it is a non-empty string; any other body shape or value type reads as
  // absent.
  auto text_field = [&](const char* name) -> std::optional<std::string> {
    const auto it = body.is_object() ? body.find(name) : body.end();
    if (!body.is_object() || it == body.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
      return std::nullopt;
    }
    return it->get<std::string>();
  };
  const std::optional<std::string> token = text_field("authorization_token");
  const std::optional<std::string> pin = text_field("authorization_pin");

  // A token, when present, decides alone: a wrong token is refused without trying the PIN.
  if (token) {
    const std::string now = now_iso();
    Transaction tx(db);
    const auto row = find_for_counter(db, *token);
    // Company, action type, record id and amount must all match. Two absent amounts match; an
    // absent amount and a present one do not.
    const bool fits = row && row->company_id == caller.company_id && row->action_type == action_type &&
                      row->action_ref_id == action_ref_id && row->amount == amount;
    if (fits) {
      // Consumes the request only if it is approved and still before its deadline; concurrent uses
      // leave at most one changed row.
      db.run(
          "UPDATE owner_authorizations SET status = 'consumed', consumed_at = ?, consumed_by_session_id = ? "
          "WHERE id = ? AND status = 'approved' AND expires_at > ?",
          now, caller.session_id, row->id, now);
    }
    // A mismatch short-circuits before the change count; otherwise, the change count tells whether
    // this call consumed the request.
    if (!fits || db.changes() != 1) {
      throw refusal("owner_authorization_invalid",
                    "La autorización no sirve para esta acción o ya se usó. Pide una nueva al dueño.");
    }
    // The approving owner is read back for the result, with 0 if none is recorded.
    const auto approver = db.scalar("SELECT decided_by_user_id FROM owner_authorizations WHERE id = ?", row->id);
    tx.commit();
    return OwnerAuthorization{"token", approver.value_or(0), row->id};
  }

  const std::vector<std::int64_t> owners = owners_with_pin(db, caller.company_id);
  // Without any owner PIN, the caller is told to configure one, even when a PIN was sent.
  if (owners.empty()) {
    throw refusal("owner_pin_not_configured",
                  "El dueño no tiene PIN configurado. Pídele que lo configure en Configuración → Seguridad o que "
                  "apruebe desde su celular.");
  }
  if (!pin) throw refusal("owner_authorization_required", "Esta acción requiere la autorización del dueño.");
  // check_pin gets every candidate owner; a result of 0 is taken as a wrong PIN, and any other
  // result as the matching owner's id.
  const std::int64_t owner = check_pin(db, config, guards, owners, *pin);
  if (owner == 0) throw refusal("owner_authorization_invalid", "PIN del dueño incorrecto. Inténtalo de nuevo.");
  return OwnerAuthorization{"pin", owner, std::nullopt};
}

// Forwards the request's database, configuration, password guards and caller to the overload
// above.
OwnerAuthorization require_owner_authorization(RequestContext& ctx, std::string_view action_type,
                                               std::int64_t action_ref_id, std::optional<std::int64_t> amount,
                                               const json& body) {
  return require_owner_authorization(ctx.db(), ctx.state.config, ctx.state.passwords, ctx.auth(), action_type,
                                     action_ref_id, amount, body);
}

}  // namespace quelmora::service
