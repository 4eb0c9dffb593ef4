/*
 * Opens drawer sessions, reads them back with computed totals, and suggests what the next opening
 * should find. cash_session_stats sums paid sales by payment method plus hand movements.
 * cash_session_json combines those sums with the session row through kSessionColumns and
 * session_from_row, which hides the expected amount from non-owners while a blind session is open.
 * open_cash_session checks the body, the caller's branch and that the branch sells at the counter.
 * Then, in a transaction, it refuses a second open session and records what the last close left.
 */
#include "cash/cash_sessions.hpp"

#include <chrono>

#include "cash/cash_movements.hpp"
#include "http/json_body.hpp"

namespace quelmora::service {

namespace {

// A close older than this proposes nothing to confirm: a drawer nobody watched for longer than a
// long weekend is counted again rather than taken on trust.
constexpr std::chrono::hours kCloseGoesStaleAfter{72};

json opt(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }
json opt(const std::optional<std::int64_t>& v) { return v ? json(*v) : json(nullptr); }

// Expected is hidden only while a blind session is open and the viewer is not an owner. For a
// non-blind session, or a blind one that is closed, anyone sees it.
bool sees_expected(const AuthContext& viewer, bool blind, bool open) {
  return !(blind && open) || viewer.role == "owner";
}

// The columns every answer about a session reads, in the order `session_from_row` takes them.
constexpr const char* kSessionColumns = R"sql(
SELECT c.id, c.branch_id, b.name, c.status, c.opened_at, o.full_name, c.closed_at,
       COALESCE(c.closed_by_person, k.full_name), c.opening_amount, c.opening_expected, c.opening_confirmed,
       c.notes, c.closing_expected, c.closing_declared, c.closing_difference, c.closing_notes, c.closing_kept,
       c.closing_withdrawn, c.closing_denominations, c.tolerance_amount, c.blind_close,
       c.closing_pos_terminal_total, c.closing_pos_declared_by_person, c.closing_pos_check, c.closing_card_sales,
       c.review_flag, c.review_source
FROM cash_sessions c
JOIN branches b ON b.id = c.branch_id
JOIN users o ON o.id = c.opened_by_user_id
LEFT JOIN users k ON k.id = c.closed_by_user_id
)sql";

// Reads by position in kSessionColumns, e.g. 8 is opening_amount, 9 opening_expected, 18
// closing_denominations, 20 blind_close.
json session_from_row(const Stmt& s, const CashStats& stats, const AuthContext& viewer) {
  const std::int64_t opening = s.int_at(8);
  const auto expected = s.opt_int_at(9);
  const bool open = s.text_at(3) == "open";
  const bool blind = s.int_at(20) != 0;
  const bool shown = sees_expected(viewer, blind, open);
  json denominations = nullptr;
  if (const auto text = s.opt_text_at(18)) {
    // Parsing with exceptions off turns stored text that is not JSON into null instead of failing
    // the whole answer.
    denominations = json::parse(*text, nullptr, false);
    if (denominations.is_discarded()) denominations = nullptr;
  }
  return json{
      {"id", s.int_at(0)},
      {"branch_id", s.int_at(1)},
      {"branch_name", s.text_at(2)},
      {"status", s.text_at(3)},
      {"opened_at", s.text_at(4)},
      {"opened_by_name", s.text_at(5)},
      {"closed_at", opt(s.opt_text_at(6))},
      {"closed_by_name", opt(s.opt_text_at(7))},
      {"opening_amount", opening},
      {"opening_expected", opt(expected)},
      {"opening_variance", expected ? opening - *expected : 0},
      {"opening_confirmed", s.int_at(10) != 0},
      {"notes", opt(s.opt_text_at(11))},
      {"closing_expected", opt(s.opt_int_at(12))},
      {"closing_declared", opt(s.opt_int_at(13))},
      {"closing_difference", opt(s.opt_int_at(14))},
      {"closing_notes", opt(s.opt_text_at(15))},
      {"closing_kept", opt(s.opt_int_at(16))},
      {"closing_withdrawn", opt(s.opt_int_at(17))},
      {"closing_denominations", denominations},
      {"tolerance_amount", s.int_at(19)},
      {"blind_close", blind},
      {"closing_pos_terminal_total", opt(s.opt_int_at(21))},
      {"closing_pos_declared_by_person", opt(s.opt_int_at(22))},
      {"closing_pos_check", opt(s.opt_text_at(23))},
      {"closing_card_sales", opt(s.opt_int_at(24))},
      {"review_flag", s.int_at(25) != 0},
      {"review_source", opt(s.opt_text_at(26))},
      {"expected_hidden", !shown},
      {"stats",
       {{"expected_amount", shown ? json(stats.expected_amount()) : json(nullptr)},
        {"cash_sales_total", stats.cash_sales_total},
        {"cash_sales_count", stats.cash_sales_count},
        {"card_sales_total", stats.card_sales_total},
        {"card_sales_count", stats.card_sales_count},
        {"transfer_sales_total", stats.transfer_sales_total},
        {"transfer_sales_count", stats.transfer_sales_count},
        {"deposits_total", stats.deposits_total},
        {"withdrawals_total", stats.withdrawals_total},
        // No card terminal reports its charges yet: nothing charged, nothing unmatched.
        {"pos_charged_total", 0},
        {"pos_unmatched_total", 0}}},
  };
}

}  // namespace

void require_counter_branch(Db& db, std::int64_t company_id, std::int64_t branch_id) {
  // No row means the branch is missing or belongs to another company (404). A stored 0 means a
  // warehouse (422).
  const auto sells = db.scalar("SELECT sells_at_counter FROM branches WHERE id = ? AND company_id = ?", branch_id,
                               company_id);
  if (!sells) throw text_error(404, "La sucursal no existe.");
  if (*sells == 0) throw text_error(422, "Esta sucursal es una bodega: no vende en caja.");
}

// Nothing when the branch has no open session.
std::optional<std::int64_t> open_cash_session_id(Db& db, std::int64_t branch_id) {
  return db.scalar("SELECT id FROM cash_sessions WHERE branch_id = ? AND status = 'open'", branch_id);
}

CashSessionRef cash_session_for_caller(const CompanyScope& scope, std::int64_t session_id) {
  // The company condition makes another company's session a 404, with the same message as a
  // missing one.
  Stmt s = scope.db().prepare("SELECT id, branch_id, status FROM cash_sessions WHERE id = ? AND company_id = ?");
  s.bind_all(session_id, scope.company_id());
  if (!s.step()) throw text_error(404, "La caja no existe.");
  CashSessionRef ref{s.int_at(0), s.int_at(1), s.text_at(2) == "open"};
  // Finishes this statement before the scope runs its own branch check.
  s.reset();
  scope.require_branch_for_caller(ref.branch_id);
  return ref;
}

CashStats cash_session_stats(Db& db, std::int64_t session_id) {
  CashStats stats;
  // A missing session counts as 0 opened.
  stats.opening_amount = db.scalar("SELECT opening_amount FROM cash_sessions WHERE id = ?", session_id).value_or(0);
  {
    // A sale paid partly in cash and partly by card counts once under each.
    Stmt s = db.prepare(R"sql(
SELECT p.method, SUM(p.amount), COUNT(DISTINCT s.id)
FROM sales s JOIN sale_payments p ON p.sale_id = s.id
WHERE s.cash_session_id = ? AND s.status = 'paid'
GROUP BY p.method)sql");
    s.bind_all(session_id);
    // Only cash, card and transfer rows are kept; other methods are left out of the stats. A 100
    // sale paid 60 cash and 40 card adds 60 and 1 to cash and 40 and 1 to card.
    while (s.step()) {
      const std::string method = s.text_at(0);
      if (method == "cash") {
        stats.cash_sales_total = s.int_at(1);
        stats.cash_sales_count = s.int_at(2);
      } else if (method == "card") {
        stats.card_sales_total = s.int_at(1);
        stats.card_sales_count = s.int_at(2);
      } else if (method == "transfer") {
        stats.transfer_sales_total = s.int_at(1);
        stats.transfer_sales_count = s.int_at(2);
      }
    }
  }
  // The aggregate always returns one row; COALESCE makes a session without movements 0 and 0.
  Stmt m = db.prepare(R"sql(
SELECT COALESCE(SUM(CASE WHEN kind = 'deposit' THEN amount END), 0),
       COALESCE(SUM(CASE WHEN kind = 'withdrawal' THEN amount END), 0)
FROM cash_movements WHERE session_id = ?)sql");
  m.bind_all(session_id);
  if (m.step()) {
    stats.deposits_total = m.int_at(0);
    stats.withdrawals_total = m.int_at(1);
  }
  return stats;
}

json cash_session_json(Db& db, std::int64_t session_id, const AuthContext& viewer, bool with_movements) {
  // Sums are taken first. The session row is read in its own block so its statement ends before
  // the movements query.
  const CashStats stats = cash_session_stats(db, session_id);
  json session;
  {
    Stmt s = db.prepare(std::string(kSessionColumns) + "WHERE c.id = ?");
    s.bind_all(session_id);
    // 404 when the id names no session.
    if (!s.step()) throw text_error(404, "La caja no existe.");
    session = session_from_row(s, stats, viewer);
  }
  if (with_movements) session["movements"] = cash_movements_json(db, session_id);
  return session;
}

json list_cash_sessions(Db& db, std::int64_t branch_id, bool only_closed, std::int64_t limit,
                        const AuthContext& viewer) {
  std::vector<std::int64_t> ids;
  {
    // (? = 0 OR ...) lets one statement serve both cases: false binds 0 and lists every status.
    Stmt s = db.prepare(
        "SELECT id FROM cash_sessions WHERE branch_id = ? AND (? = 0 OR status = 'closed') "
        "ORDER BY opened_at DESC, id DESC LIMIT ?");
    s.bind_all(branch_id, only_closed, limit);
    while (s.step()) ids.push_back(s.int_at(0));
  }
  json list = json::array();
  // Ids are collected and their statement closed first, because each cash_session_json runs
  // several queries of its own.
  for (const auto id : ids) list.push_back(cash_session_json(db, id, viewer, false));
  return list;
}

json cash_opening_suggestion(Db& db, std::int64_t branch_id, TimePoint now) {
  Stmt s = db.prepare(R"sql(
SELECT COALESCE(c.closing_kept, c.closing_declared), c.closed_at, COALESCE(c.closed_by_person, k.full_name)
FROM cash_sessions c LEFT JOIN users k ON k.id = c.closed_by_user_id
WHERE c.branch_id = ? AND c.status = 'closed'
ORDER BY c.closed_at DESC, c.id DESC LIMIT 1)sql");
  s.bind_all(branch_id);
  // With no close yet there is nothing to suggest, and nothing stale.
  if (!s.step()) {
    return json{{"expected_amount", nullptr},
                {"previous_is_stale", false},
                {"previous_closed_at", nullptr},
                {"previous_closed_by_name", nullptr}};
  }
  const auto kept = s.opt_int_at(0);
  const std::string closed_at = s.text_at(1);
  const auto closed_by = s.opt_text_at(2);
  // Done with the statement before the next query below.
  s.reset();
  // Stale: too old, or cash was taken since with the drawer closed (a sale paid in cash outside
  // any session), so the drawer no longer holds what the close left.
  const bool old = closed_at < iso_utc(now - kCloseGoesStaleAfter);
  // Any cash payment recorded outside a session at or after the close makes the drawer's content
  // unknown.
  const bool cash_since = db.scalar(R"sql(
SELECT 1 FROM sales s JOIN sale_payments p ON p.sale_id = s.id
WHERE s.branch_id = ? AND s.status = 'paid' AND s.cash_session_id IS NULL AND p.method = 'cash'
  AND s.paid_at >= ? LIMIT 1)sql",
                                    branch_id, closed_at)
                              .has_value();
  return json{{"expected_amount", opt(kept)},
              {"previous_is_stale", old || cash_since},
              {"previous_closed_at", closed_at},
              {"previous_closed_by_name", opt(closed_by)}};
}

std::string company_person_name(Db& db, std::int64_t company_id, std::int64_t user_id, const char* field) {
  // Only active users of the same company count; anyone else is a field error at ["body", field].
  Stmt s = db.prepare("SELECT full_name FROM users WHERE id = ? AND company_id = ? AND is_active = 1");
  s.bind_all(user_id, company_id);
  if (!s.step()) {
    throw field_errors({{json::array({"body", field}), "Esa persona no es de esta empresa. Elígela de la lista."}});
  }
  return s.text_at(0);
}

json open_cash_session(Db& db, const AuthContext& auth, const json& body) {
  BodyFields fields(body);
  const auto branch_id = fields.optional_int("branch_id");
  if (!branch_id) fields.add_error("branch_id", "Indica la sucursal.");
  const auto amount =
      fields.required_pesos("opening_amount", 0, "Escribe cuánto efectivo hay en el cajón.",
                            "El efectivo inicial debe ser un monto en pesos, sin decimales, de 0 o más.");
  const auto notes = fields.optional_text("notes");
  if (notes && notes->size() > 500) fields.add_error("notes", "Las notas admiten hasta 500 caracteres.");
  const auto confirmed = fields.optional_bool("confirmed");
  // Throws on any error, which also ensures branch_id holds a value for the dereferences below.
  fields.check();
  // Access and branch kind are checked before the transaction opens.
  CompanyScope scope(db, auth);
  scope.require_branch_for_caller(*branch_id);
  require_counter_branch(db, auth.company_id, *branch_id);
  const json company = scope.company();

  Transaction tx(db);
  // Checked inside the transaction, so a concurrent second open of the same branch is refused with
  // 409.
  if (open_cash_session_id(db, *branch_id)) {
    throw coded_error(409, "Ya hay una caja abierta en esta sucursal.", "cash_session_already_open",
                      "cash_session_already_open");
  }
  // What the last close left in the drawer is what the next opening should find.
  const auto expected = db.scalar(
      "SELECT COALESCE(closing_kept, closing_declared) FROM cash_sessions WHERE branch_id = ? AND status = 'closed' "
      "ORDER BY closed_at DESC, id DESC LIMIT 1",
      *branch_id);
  // Company settings fall back to a tolerance of 1000 and no blind close when missing or of the
  // wrong type. Both are copied into the session, so later changes to the settings do not affect
  // it.
  const auto tolerance = company.value("cash_tolerance_amount", json(1000));
  const auto blind = company.value("cash_blind_close", json(false));
  db.run(
      "INSERT INTO cash_sessions (company_id, branch_id, opened_by_user_id, opened_at, opening_amount, "
      "opening_expected, opening_confirmed, notes, tolerance_amount, blind_close) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      auth.company_id, *branch_id, auth.user_id, now_iso(), *amount, expected, confirmed.value_or(false), notes,
      tolerance.is_number_integer() ? tolerance.get<std::int64_t>() : std::int64_t{1000},
      blind.is_boolean() && blind.get<bool>());
  const std::int64_t id = db.last_insert_id();
  // The answer is read before commit, with movements, which are empty for a new session.
  json answer = cash_session_json(db, id, auth, true);
  tx.commit();
  return answer;
}

// Adds one cash sale of cash_amount to the session's running columns. It has no transaction of its
// own, so it belongs to the caller's.
void book_cash_sale(Db& db, std::int64_t session_id, std::int64_t cash_amount) {
  db.run(
      "UPDATE cash_sessions SET cash_sales_total = cash_sales_total + ?, cash_sales_count = cash_sales_count + 1 "
      "WHERE id = ?",
      cash_amount, session_id);
}

}  // namespace quelmora::service
