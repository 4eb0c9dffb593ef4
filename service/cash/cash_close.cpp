/*
 * Closes an open cash session: it validates the closing form, compares the declared cash with the
 * session's expected amount, and writes the whole closing record in one transaction. All input
 * problems are first collected in BodyFields and reported together by fields.check(); the database
 * checks on session status, who closed and missing notes follow after that. A difference beyond
 * the session's tolerance requires notes and forces review. The file also lists pending-payment
 * sales within a session's time window and answers a fixed unavailable status for terminal
 * reports.
 */
#include "cash/cash_close.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "cash/cash_sessions.hpp"
#include "common/clock.hpp"
#include "common/email_address.hpp"
#include "http/json_body.hpp"

namespace quelmora::service {

namespace {

constexpr std::size_t kMaxNotes = 1000;
// The only accepted denomination keys, in pesos; any other key rejects the whole count.
constexpr std::array<std::int64_t, 9> kDenominations{20000, 10000, 5000, 2000, 1000, 500, 100, 50, 10};
// The accepted values of pos_check; anything else is a field error.
constexpr std::array kPosChecks{"ok", "diff", "manual", "unverified", "no_device"};

// Bills and coins counted one by one: known denominations, whole counts, adding up to the total
// declared. Counts of 0 are left out. Null when the drawer was counted as one total.
json read_denominations(BodyFields& fields, const json& body, std::optional<std::int64_t> declared) {
  // An absent or null "denominations" means the drawer was counted as one total, and null is
  // stored.
  const auto it = body.find("denominations");
  if (it == body.end() || it->is_null()) return nullptr;
  const char* message = "El conteo por billete no es válido: indica cuántos billetes o monedas hay de cada valor.";
  if (!it->is_object()) {
    fields.add_error("denominations", message);
    return nullptr;
  }
  json counted = json::object();
  std::int64_t sum = 0;
  // A key must match a denomination's decimal text exactly, so "1000" is accepted but "01000" is
  // not. For example, {"1000":3,"500":2} sums to 4000 and passes against a declared 4000.
  for (const auto& [key, value] : it->items()) {
    std::int64_t denomination = 0;
    for (const auto d : kDenominations) {
      if (key == std::to_string(d)) denomination = d;
    }
    // Counts are limited to between 0 and 1,000,000, so even the largest denomination times the
    // maximum count stays well inside int64.
    if (denomination == 0 || !value.is_number_integer() || value.get<std::int64_t>() < 0 ||
        value.get<std::int64_t>() > 1'000'000) {
      fields.add_error("denominations", message);
      return nullptr;
    }
    if (value.get<std::int64_t>() > 0) counted[key] = value.get<std::int64_t>();
    sum += denomination * value.get<std::int64_t>();
  }
  // The sum is only compared when the declared amount itself was valid; otherwise that field
  // already carries its own error.
  if (declared && sum != *declared) {
    fields.add_error("denominations", "El conteo por billete no suma lo que declaraste. Revisa el conteo.");
  }
  return counted;
}

}  // namespace

json close_cash_session(Db& db, const AuthContext& auth, std::int64_t session_id, const json& body) {
  BodyFields fields(body);
  const auto declared =
      fields.required_pesos("closing_declared", 0, "Escribe cuánto efectivo hay en el cajón.",
                            "El efectivo contado debe ser un monto en pesos, sin decimales, de 0 o más.");
  const auto notes = fields.optional_text("notes");
  if (notes && count_characters(*notes) > kMaxNotes) fields.add_error("notes", "La nota admite hasta 1000 caracteres.");
  auto closer = fields.optional_text("closed_by_person");
  if (closer && count_characters(*closer) > 120) fields.add_error("closed_by_person", "El nombre admite hasta 120 caracteres.");
  const auto closer_id = fields.optional_int("closed_by_person_id");
  const auto terminal_total = fields.optional_pesos(
      "pos_terminal_total", 0, "El total de la máquina debe ser un monto en pesos, sin decimales, de 0 o más.");
  const auto paper_total = fields.optional_pesos(
      "pos_terminal_declared_by_person", 0,
      "El total del papel de la máquina debe ser un monto en pesos, sin decimales, de 0 o más.");
  const auto pos_check = fields.optional_text("pos_check");
  if (pos_check && std::find(kPosChecks.begin(), kPosChecks.end(), *pos_check) == kPosChecks.end()) {
    fields.add_error("pos_check", "El resultado del cuadre de tarjeta no es válido.");
  }
  const bool asked_review = fields.optional_bool("review_flag").value_or(false);
  const json denominations = read_denominations(fields, body, declared);
  fields.check();
  // A chosen person id replaces any typed name with the name company_person_name looks up for that
  // person.
  if (closer_id) closer = company_person_name(db, auth.company_id, *closer_id, "closed_by_person_id");
  // An account several people share does not say who counted.
  if (!closer && db.scalar("SELECT is_local_account FROM users WHERE id = ?", auth.user_id).value_or(0) != 0) {
    throw field_errors({{json::array({"body", "closed_by_person"}), "Escribe quién está cerrando la caja."}});
  }

  Transaction tx(db);
  Stmt s = db.prepare("SELECT status, tolerance_amount FROM cash_sessions WHERE id = ?");
  s.bind_all(session_id);
  if (!s.step()) throw text_error(404, "La caja no existe.");
  const bool open = s.text_at(0) == "open";
  const std::int64_t tolerance = s.int_at(1);
  // The statement is reset before cash_session_stats and later queries run on the same connection.
  s.reset();
  if (!open) {
    throw coded_error(409, "Esta caja ya está cerrada. Revisa el cierre en el histórico.", "cash_session_already_closed",
                      "cash_session_already_closed");
  }
  const CashStats stats = cash_session_stats(db, session_id);
  const std::int64_t expected = stats.expected_amount();
  // For example, declared 9500 against expected 10000 gives -500. With a tolerance of 300 that is
  // beyond tolerance, so notes are required and review_source becomes "difference".
  const std::int64_t difference = *declared - expected;
  const bool beyond_tolerance = std::llabs(difference) > tolerance;
  if (beyond_tolerance && !notes) {
    throw field_errors({{json::array({"body", "notes"}),
                         "Escribe qué pasó con la diferencia: es necesario para cerrar la caja."}});
  }
  // A difference of this size is always reviewed, whatever the closer ticked.
  const bool review = beyond_tolerance || asked_review;
  // A difference beyond tolerance takes precedence as the review source over a manual request;
  // with neither, the source is null.
  const std::optional<std::string> source =
      beyond_tolerance ? std::optional<std::string>("difference")
                       : (asked_review ? std::optional<std::string>("manual") : std::nullopt);
  // The status = 'open' condition repeats the earlier check inside the update. closing_kept takes
  // the declared amount and closing_withdrawn is cleared.
  db.run(R"sql(
UPDATE cash_sessions SET status = 'closed', closed_at = ?, closed_by_user_id = ?, closed_by_person = ?,
  closed_by_person_user_id = ?, closing_expected = ?, closing_declared = ?, closing_difference = ?, closing_notes = ?,
  closing_kept = ?, closing_withdrawn = NULL, closing_denominations = ?, closing_card_sales = ?,
  closing_pos_terminal_total = ?, closing_pos_declared_by_person = ?, closing_pos_check = ?, review_flag = ?,
  review_source = ?
WHERE id = ? AND status = 'open')sql",
         now_iso(), auth.user_id, closer, closer_id, expected, *declared, difference, notes, *declared,
         denominations.is_null() ? std::optional<std::string>() : denominations.dump(), stats.card_sales_total,
         terminal_total, paper_total, pos_check, review, source, session_id);
  // The answer is read inside the transaction, so it reflects the row just written.
  json answer = cash_session_json(db, session_id, auth, true);
  tx.commit();
  return answer;
}

// Lists sales awaiting payment in the session's branch and company, created from opening until
// closing, or until now while the session is open.
json cash_pending_sales(Db& db, std::int64_t session_id) {
  Stmt s = db.prepare(R"sql(
SELECT s.id, s.sale_number, s.total, s.created_at, s.payment_method,
       (SELECT COUNT(DISTINCT p.method) FROM sale_payments p WHERE p.sale_id = s.id),
       (SELECT MIN(p.method) FROM sale_payments p WHERE p.sale_id = s.id)
FROM cash_sessions c
JOIN sales s ON s.branch_id = c.branch_id AND s.company_id = c.company_id
WHERE c.id = ? AND s.status = 'pending_payment' AND s.created_at >= c.opened_at
  AND (c.closed_at IS NULL OR s.created_at <= c.closed_at)
ORDER BY s.created_at, s.id)sql");
  s.bind_all(session_id);
  json list = json::array();
  while (s.step()) {
    const std::int64_t methods = s.int_at(5);
    // Two or more distinct payment methods give "mixed", exactly one gives that method, and none
    // falls back to the sale's own method or "cash".
    const std::string method =
        methods > 1 ? "mixed" : (methods == 1 ? s.text_at(6) : s.opt_text_at(4).value_or("cash"));
    list.push_back(json{{"id", s.int_at(0)},
                        {"sale_number", s.int_at(1)},
                        {"total", s.int_at(2)},
                        {"payment_method", method},
                        {"created_at", s.text_at(3)}});
  }
  return list;
}

// Both arguments are ignored; the answer always reports that no terminal integration is available.
json cash_terminal_report(Db&, std::int64_t) { return json{{"available", false}, {"reason_code", "no_integration"}}; }

}  // namespace quelmora::service
