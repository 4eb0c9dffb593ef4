// The day at a glance, for the whole company or for one branch. The day is Santiago's calendar
// day, whatever the server's clock zone.

#include <chrono>

#include "common/company_scope.hpp"
#include "common/local_day.hpp"
#include "http/routes.hpp"

namespace quelmora::service {

namespace {

// `branch_id` of the query when given. A cashier may only ask about their own branch.
std::optional<std::int64_t> branch_filter(RequestContext& ctx) {
  const std::string text = ctx.req.get_param_value("branch_id");
  if (text.empty()) return std::nullopt;
  if (text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
    throw field_errors({{json{"query", "branch_id"}, "Debe ser un número entero."}});
  }
  const std::int64_t branch_id = std::stoll(text);
  ctx.scope().require_branch_for_caller(branch_id);
  return branch_id;
}

}  // namespace

void register_today_routes(Router& router) {
  // getTodaySummary: the paid sales of the day, of one branch or of every branch.
  router.get("/api/today/summary", Access::SignedIn, [](RequestContext& ctx) {
    const std::optional<std::int64_t> branch_id = branch_filter(ctx);
    const LocalDay day = santiago_day(std::chrono::system_clock::now());
    Db& db = ctx.db();
    Stmt s = db.prepare(
        "SELECT COUNT(*), COALESCE(SUM(total), 0) FROM sales "
        "WHERE company_id = ? AND status = 'paid' AND created_at >= ? AND created_at < ? "
        "AND (?4 IS NULL OR branch_id = ?4)");
    s.bind_all(ctx.auth().company_id, day.from, day.to, branch_id);
    s.step();
    json answer{{"date", day.date}, {"today", json{{"count", s.int_at(0)}, {"total", s.int_at(1)}}}};
    s.reset();
    if (branch_id) {
      Stmt name = db.prepare("SELECT name FROM branches WHERE id = ?");
      name.bind_all(*branch_id);
      if (name.step()) answer["branch_name"] = name.text_at(0);
    }
    send_json(ctx.res, 200, answer);
  });
}

}  // namespace quelmora::service
