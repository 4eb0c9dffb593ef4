/*
 * Records cash put into or taken out of a drawer by hand and reads those movements back.
 * add_cash_movement checks the whole body first, collecting errors in BodyFields until
 * fields.check() throws them together. Then, in one transaction, it refuses a session that is not
 * open, gives custody-keeping withdrawals the company's next folio, inserts the row and reads it
 * back. Because it reads back through find_cash_movement, the answer has the same shape as the
 * session's list. Both readers share kMovementColumns and movement_from_row, so their column order
 * must stay in step.
 */
#include "cash/cash_movements.hpp"

#include "cash/cash_sessions.hpp"
#include "cash/money_locations.hpp"
#include "common/clock.hpp"
#include "common/email_address.hpp"
#include "http/json_body.hpp"

namespace quelmora::service {

namespace {

// Limits are measured with count_characters, not bytes; kMaxName bounds typed person names.
constexpr std::size_t kMaxReason = 500;
constexpr std::size_t kMaxName = 120;

// Turns an absent column into JSON null, so every key is present in the answer even when empty.
json opt(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }
json opt(const std::optional<std::int64_t>& v) { return v ? json(*v) : json(nullptr); }

constexpr const char* kMovementColumns = R"sql(
SELECT m.id, m.session_id, m.kind, m.amount, m.reason, m.destination, m.from_location, m.handed_to,
       m.handed_to_user_id, m.recorded_by_person, u.full_name, m.created_at, m.folio, m.custody_status
FROM cash_movements m JOIN users u ON u.id = m.created_by_user_id
)sql";

// Reads by position in kMovementColumns. created_by_name comes from the inner join on users, so it
// is always text. recorded_by_name is the stored recorded_by_person.
json movement_from_row(const Stmt& s) {
  return json{
      {"id", s.int_at(0)},
      {"session_id", s.int_at(1)},
      {"kind", s.text_at(2)},
      {"amount", s.int_at(3)},
      {"reason", opt(s.opt_text_at(4))},
      {"destination", opt(s.opt_text_at(5))},
      {"from_location", opt(s.opt_text_at(6))},
      {"handed_to", opt(s.opt_text_at(7))},
      {"handed_to_user_id", opt(s.opt_int_at(8))},
      {"recorded_by_name", opt(s.opt_text_at(9))},
      {"created_by_name", s.text_at(10)},
      {"created_at", s.text_at(11)},
      {"folio", opt(s.opt_int_at(12))},
      {"custody_status", opt(s.opt_text_at(13))},
  };
}

// A person named by the body: by user id (the stored name wins over any typed one) or by a
// typed name of someone who does not use the system.
std::optional<std::string> person(Db& db, const AuthContext& auth, BodyFields& fields, const char* name_field,
                                  const char* id_field, std::optional<std::int64_t>& user_id) {
  auto typed = fields.optional_text(name_field);
  // An over-long name only adds an error and the function goes on, so a bad id in the same body is
  // still looked at.
  if (typed && count_characters(*typed) > kMaxName) {
    fields.add_error(name_field, "El nombre admite hasta 120 caracteres.");
  }
  user_id = fields.optional_int(id_field);
  // With an id, any typed name is dropped. company_person_name throws a field error at once for
  // someone who is not an active user of the company.
  if (user_id) return company_person_name(db, auth.company_id, *user_id, id_field);
  return typed;
}

}  // namespace

std::optional<json> find_cash_movement(Db& db, std::int64_t session_id, std::int64_t movement_id) {
  // The session condition makes a real movement of another session come back as nothing.
  Stmt s = db.prepare(std::string(kMovementColumns) + "WHERE m.id = ? AND m.session_id = ?");
  s.bind_all(movement_id, session_id);
  if (!s.step()) return std::nullopt;
  return movement_from_row(s);
}

json cash_movements_json(Db& db, std::int64_t session_id) {
  // Ordering by id gives insertion order, oldest first.
  Stmt s = db.prepare(std::string(kMovementColumns) + "WHERE m.session_id = ? ORDER BY m.id");
  s.bind_all(session_id);
  json list = json::array();
  while (s.step()) list.push_back(movement_from_row(s));
  return list;
}

json add_cash_movement(Db& db, const AuthContext& auth, std::int64_t session_id, const json& body) {
  BodyFields fields(body);
  const auto kind = fields.optional_text("kind");
  // A missing kind is an empty optional, which matches neither word, so it gets the same error as
  // a wrong one.
  if (kind != "deposit" && kind != "withdrawal") {
    fields.add_error("kind", "Elige si es un retiro o un depósito.");
  }
  // The minimum is 1, so a zero-peso movement is rejected.
  const auto amount = fields.required_pesos("amount", 1, "Escribe el monto.",
                                            "El monto debe ser un número entero de pesos mayor que 0.");
  const auto reason = fields.optional_text("reason");
  if (reason && count_characters(*reason) > kMaxReason) {
    fields.add_error("reason", "El motivo admite hasta 500 caracteres.");
  }
  // False for a missing or invalid kind as well, so no withdrawal fields are read then.
  const bool withdrawal = kind == "withdrawal";
  std::optional<std::string> destination;
  std::optional<std::string> handed_to;
  std::optional<std::int64_t> handed_to_user_id;
  if (withdrawal) {
    destination = fields.optional_text("destination");
    // Only "expense" and "other" require a reason; other valid destinations accept none.
    if (!destination || !is_drawer_withdrawal_destination(*destination)) {
      fields.add_error("destination", "Elige a dónde va el dinero.");
    } else if (!reason && *destination == "expense") {
      fields.add_error("reason", "Escribe qué gasto se pagó.");
    } else if (!reason && *destination == "other") {
      fields.add_error("reason", "Escribe para qué salió el dinero.");
    }
    handed_to = person(db, auth, fields, "handed_to", "handed_to_user_id", handed_to_user_id);
  }
  // A deposit has no destination nor someone it was handed to, whatever the body says.
  std::optional<std::int64_t> recorded_by_id;
  const auto recorded_by = person(db, auth, fields, "recorded_by_person", "recorded_by_person_id", recorded_by_id);
  // Throws every collected error before anything is read from or written to the store.
  fields.check();

  Transaction tx(db);
  // Yields nothing for a missing session and 0 for a closed one; both end in the same 409.
  const auto status = db.scalar("SELECT status = 'open' FROM cash_sessions WHERE id = ?", session_id);
  if (!status || *status == 0) {
    throw coded_error(409, "Esta caja ya está cerrada: abre una caja para registrar movimientos.",
                      "cash_session_closed", "cash_session_closed");
  }
  std::optional<std::int64_t> folio;
  std::optional<std::string> custody;
  if (withdrawal) {
    // Every withdrawal gets a custody status, but only destinations that keep custody get a folio.
    custody = initial_custody_status(*destination);
    if (keeps_custody(*destination)) {
      // The folio runs per company across all sessions: with 41 as the highest, the next is 42,
      // and a company's first is 1. Taken inside the transaction together with the insert.
      folio = db.scalar("SELECT COALESCE(MAX(folio), 0) + 1 FROM cash_movements WHERE company_id = ?", auth.company_id);
    }
  }
  db.run(
      "INSERT INTO cash_movements (company_id, session_id, kind, amount, reason, destination, handed_to, "
      "handed_to_user_id, recorded_by_person, recorded_by_person_id, created_by_user_id, created_at, folio, "
      "custody_status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      auth.company_id, session_id, *kind, *amount, reason, destination, handed_to, handed_to_user_id, recorded_by,
      recorded_by_id, auth.user_id, now_iso(), folio, custody);
  // The row was just inserted for this session, so the lookup finds it; it is read before commit.
  json answer = *find_cash_movement(db, session_id, db.last_insert_id());
  tx.commit();
  return answer;
}

}  // namespace quelmora::service
