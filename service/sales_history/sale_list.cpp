/*
 * Reads the sale-history query and answers it. read_sale_list_query checks the raw address strings
 * and turns them into a SaleListQuery. list_sales then picks the branch by the caller's role,
 * turns the optional Santiago days into created_at bounds, and selects up to kSaleListLimit
 * summaries, newest first. A second query over the same filters fills each summary's payments and
 * card_type, matched to its position through a map from sale id to index.
 */
#include "sales_history/sale_list.hpp"

#include <chrono>
#include <map>
#include <regex>

#include "common/company_scope.hpp"
#include "common/local_day.hpp"

namespace quelmora::service {

namespace {

json opt(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }
json opt(const std::optional<std::int64_t>& v) { return v ? json(*v) : json(nullptr); }

// A bare date is that day's noon at UTC−4, which always falls inside the Santiago day.
LocalDay day_of(const std::string& date) {
  // Expects text that read_date already accepted, with year, month and day at positions 0, 5 and
  // 8.
  const int y = std::stoi(date.substr(0, 4));
  const unsigned m = static_cast<unsigned>(std::stoi(date.substr(5, 2)));
  const unsigned d = static_cast<unsigned>(std::stoi(date.substr(8, 2)));
  const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
  // Noon at UTC−4 is 16:00 UTC. santiago_day turns that instant into the day's from and to bounds.
  return santiago_day(std::chrono::sys_days{ymd} + std::chrono::hours{16});
}

// An empty string means no bound. Otherwise the text must match the shape and also be a real
// calendar date in year 2000 or later, so a month 13 or a 31st in a 30-day month is refused. The
// text comes back unchanged and is parsed again by day_of.
std::optional<std::string> read_date(const std::string& text, const char* field) {
  if (text.empty()) return std::nullopt;
  static const std::regex shape("[0-9]{4}-[0-9]{2}-[0-9]{2}");
  bool valid = std::regex_match(text, shape);
  if (valid) {
    const std::chrono::year_month_day ymd{std::chrono::year{std::stoi(text.substr(0, 4))},
                                          std::chrono::month{static_cast<unsigned>(std::stoi(text.substr(5, 2)))},
                                          std::chrono::day{static_cast<unsigned>(std::stoi(text.substr(8, 2)))}};
    valid = ymd.ok() && ymd.year() >= std::chrono::year{2000};
  }
  if (!valid) {
    throw field_errors({{json::array({"query", field}), "La fecha debe ser AAAA-MM-DD."}});
  }
  return text;
}

}  // namespace

SaleListQuery read_sale_list_query(const std::string& from, const std::string& to, const std::string& branch_id) {
  SaleListQuery q;
  q.from = read_date(from, "from");
  q.to = read_date(to, "to");
  if (!branch_id.empty()) {
    // Digits only, and at most 18 of them, so stoll cannot overflow: 18 digits stay below the
    // int64 maximum of about 9.2×10¹⁸. Any other value answers the "does not exist" field error.
    if (branch_id.size() > 18 || branch_id.find_first_not_of("0123456789") != std::string::npos) {
      throw field_errors({{json::array({"query", "branch_id"}), "El local no existe."}});
    }
    q.branch_id = std::stoll(branch_id);
  }
  return q;
}

json list_sales(Db& db, const AuthContext& caller, const SaleListQuery& query) {
  const CompanyScope scope(db, caller);
  std::optional<std::int64_t> branch = query.branch_id;
  if (caller.role != "owner") {
    // The cashier's own branch, asked for or not.
    branch = db.scalar("SELECT default_branch_id FROM users WHERE id = ? AND company_id = ?", caller.user_id,
                       caller.company_id);
    if (!branch) {
      throw text_error(403, "No tienes una sucursal asignada. Pídele a un administrador que te asigne una.");
    }
    // An explicit branch from a cashier is still checked against the caller, even though the query
    // then uses their own branch.
    if (query.branch_id) scope.require_branch_for_caller(*query.branch_id);
  } else if (branch) {
    scope.require_branch(*branch);
  }
  // Bounds are compared as text. "0000" sorts before any timestamp and "9999" after any, so a
  // missing day leaves that side open.
  const std::string from = query.from ? day_of(*query.from).from : std::string("0000");
  const std::string to = query.to ? day_of(*query.to).to : std::string("9999");

  // ?2 IS NULL lets the owner's "all branches" query use the same statement. credit_note_folio
  // puts a cancellation note first (kind = 'cancellation' sorts as 1 and DESC puts it on top),
  // then takes the lowest id.
  Stmt s = db.prepare(R"sql(
SELECT s.id, s.sale_number, s.created_at, s.customer_name, s.customer_rut, u.full_name, s.branch_id, b.name,
       (SELECT COUNT(*) FROM sale_items i WHERE i.sale_id = s.id),
       s.payment_method, s.status, s.channel,
       EXISTS (SELECT 1 FROM sale_items i WHERE i.sale_id = s.id AND i.item_type = 'open'),
       (SELECT COUNT(*) FROM sale_items i WHERE i.sale_id = s.id AND i.delivery_status = 'pending'),
       s.dte_status, s.dte_folio, s.total,
       (SELECT n.folio FROM credit_notes n WHERE n.sale_id = s.id ORDER BY n.kind = 'cancellation' DESC, n.id LIMIT 1),
       s.cancelled_at
FROM sales s
JOIN branches b ON b.id = s.branch_id
LEFT JOIN users u ON u.id = s.seller_user_id
WHERE s.company_id = ?1 AND (?2 IS NULL OR s.branch_id = ?2) AND s.created_at >= ?3 AND s.created_at < ?4
ORDER BY s.created_at DESC, s.id DESC
LIMIT ?5)sql");
  s.bind_all(caller.company_id, branch, from, to, kSaleListLimit);
  json list = json::array();
  std::map<std::int64_t, std::size_t> index;
  while (s.step()) {
    // dte_total below is the sale total only when the sale has a document status, and null
    // otherwise.
    const std::int64_t total = s.int_at(16);
    const auto dte_status = s.opt_text_at(14);
    index[s.int_at(0)] = list.size();
    list.push_back(json{{"id", s.int_at(0)},
                        {"sale_number", s.int_at(1)},
                        {"created_at", s.text_at(2)},
                        {"customer_name", opt(s.opt_text_at(3))},
                        {"customer_rut", opt(s.opt_text_at(4))},
                        {"seller_name", opt(s.opt_text_at(5))},
                        {"branch_id", s.int_at(6)},
                        {"branch_name", s.text_at(7)},
                        {"items_count", s.int_at(8)},
                        {"payment_method", opt(s.opt_text_at(9))},
                        {"payments", json::array()},
                        {"card_type", nullptr},
                        {"status", s.text_at(10)},
                        {"channel", s.text_at(11)},
                        {"has_open_items", s.int_at(12) != 0},
                        {"pending_items_count", s.int_at(13)},
                        {"dte_status", opt(dte_status)},
                        {"dte_folio", opt(s.opt_int_at(15))},
                        {"total", total},
                        {"sales_total", total},
                        {"dte_total", dte_status ? json(total) : json(nullptr)},
                        {"exchange", nullptr},
                        {"credit_note_folio", opt(s.opt_int_at(17))},
                        {"cancelled_at", opt(s.opt_text_at(18))}});
  }
  // Finishes the summary statement before the payments query runs.
  s.reset();
  if (list.empty()) return list;
  // The same filters but no LIMIT, so when the list was cut at kSaleListLimit, payments of older
  // sales also come back and are skipped through the index. Ordering by p.id keeps each sale's
  // payments in the order they were recorded.
  Stmt p = db.prepare(R"sql(
SELECT p.sale_id, p.method, p.amount, p.card_type FROM sale_payments p JOIN sales s ON s.id = p.sale_id
WHERE s.company_id = ?1 AND (?2 IS NULL OR s.branch_id = ?2) AND s.created_at >= ?3 AND s.created_at < ?4
ORDER BY p.id)sql");
  p.bind_all(caller.company_id, branch, from, to);
  while (p.step()) {
    const auto it = index.find(p.int_at(0));
    if (it == index.end()) continue;
    json& sale = list[it->second];
    sale["payments"].push_back(json{{"method", p.text_at(1)}, {"amount", p.int_at(2)}});
    // Overwritten on every card payment with a type, so the last one wins.
    if (p.text_at(1) == "card" && !p.null_at(3)) sale["card_type"] = p.text_at(3);
  }
  return list;
}

}  // namespace quelmora::service
