#include "cash/cash_sessions.hpp"

#include "common/clock.hpp"
#include "common/company_scope.hpp"
#include "http/json_body.hpp"

namespace quelmora::service {

namespace {
constexpr std::int64_t kMaxOpeningAmount = 1'000'000'000;
json opt(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }
json opt(const std::optional<std::int64_t>& v) { return v ? json(*v) : json(nullptr); }
}  // namespace

void require_counter_branch(Db& db, std::int64_t company_id, std::int64_t branch_id) {
  const auto sells = db.scalar("SELECT sells_at_counter FROM branches WHERE id = ? AND company_id = ?", branch_id,
                               company_id);
  if (!sells) throw text_error(404, "La sucursal no existe.");
  if (*sells == 0) throw text_error(422, "Esta sucursal es una bodega: no vende en caja.");
}

std::optional<std::int64_t> open_cash_session_id(Db& db, std::int64_t branch_id) {
  return db.scalar("SELECT id FROM cash_sessions WHERE branch_id = ? AND status = 'open'", branch_id);
}

json cash_session_json(Db& db, std::int64_t session_id) {
  Stmt s = db.prepare(R"sql(
SELECT c.id, c.branch_id, c.status, c.opened_at, o.full_name, c.closed_at, k.full_name, c.opening_amount,
       c.opening_expected, c.opening_confirmed, c.notes, c.cash_sales_total, c.cash_sales_count
FROM cash_sessions c
JOIN users o ON o.id = c.opened_by_user_id
LEFT JOIN users k ON k.id = c.closed_by_user_id
WHERE c.id = ?)sql");
  s.bind_all(session_id);
  if (!s.step()) throw text_error(404, "La caja no existe.");
  const std::int64_t opening = s.int_at(7);
  const auto expected = s.opt_int_at(8);
  return json{
      {"id", s.int_at(0)},
      {"branch_id", s.int_at(1)},
      {"status", s.text_at(2)},
      {"opened_at", s.text_at(3)},
      {"opened_by_name", s.text_at(4)},
      {"closed_at", opt(s.opt_text_at(5))},
      {"closed_by_name", opt(s.opt_text_at(6))},
      {"opening_amount", opening},
      {"opening_expected", opt(expected)},
      {"opening_variance", expected ? opening - *expected : 0},
      {"opening_confirmed", s.int_at(9) != 0},
      {"notes", opt(s.opt_text_at(10))},
      {"stats",
       {{"expected_amount", opening + s.int_at(11)},
        {"cash_sales_total", s.int_at(11)},
        {"cash_sales_count", s.int_at(12)}}},
  };
}

json open_cash_session(Db& db, const AuthContext& auth, const json& body) {
  BodyFields fields(body);
  const auto branch_id = fields.optional_int("branch_id");
  if (!branch_id) fields.add_error("branch_id", "Indica la sucursal.");
  const json* amount = fields.raw("opening_amount");
  if (!amount || !amount->is_number_integer() || amount->get<std::int64_t>() < 0 ||
      amount->get<std::int64_t>() > kMaxOpeningAmount) {
    fields.add_error("opening_amount", "El efectivo inicial debe ser un monto en pesos, sin decimales, de 0 o más.");
  }
  const auto notes = fields.optional_text("notes");
  if (notes && notes->size() > 500) fields.add_error("notes", "Las notas admiten hasta 500 caracteres.");
  const auto confirmed = fields.optional_bool("confirmed");
  fields.check();
  CompanyScope(db, auth).require_branch_for_caller(*branch_id);
  require_counter_branch(db, auth.company_id, *branch_id);

  Transaction tx(db);
  if (open_cash_session_id(db, *branch_id)) {
    throw coded_error(409, "Ya hay una caja abierta en esta sucursal.", "cash_session_already_open",
                      "cash_session_already_open");
  }
  // What the last close left in the drawer is what the next opening should find.
  const auto expected = db.scalar(
      "SELECT closing_declared FROM cash_sessions WHERE branch_id = ? AND status = 'closed' "
      "ORDER BY closed_at DESC, id DESC LIMIT 1",
      *branch_id);
  db.run(
      "INSERT INTO cash_sessions (company_id, branch_id, opened_by_user_id, opened_at, opening_amount, "
      "opening_expected, opening_confirmed, notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      auth.company_id, *branch_id, auth.user_id, now_iso(), amount->get<std::int64_t>(), expected,
      confirmed.value_or(false), notes);
  const std::int64_t id = db.last_insert_id();
  json answer = cash_session_json(db, id);
  tx.commit();
  return answer;
}

void book_cash_sale(Db& db, std::int64_t session_id, std::int64_t cash_amount) {
  db.run(
      "UPDATE cash_sessions SET cash_sales_total = cash_sales_total + ?, cash_sales_count = cash_sales_count + 1 "
      "WHERE id = ?",
      cash_amount, session_id);
}

}  // namespace quelmora::service
