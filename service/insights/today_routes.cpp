// The day at a glance. The day is Santiago's calendar day, whatever the server's clock zone.

#include <chrono>

#include "common/local_day.hpp"
#include "http/routes.hpp"

namespace quelmora::service {

void register_today_routes(Router& router) {
  // getTodaySummary: the company's paid sales of the day, every branch.
  router.get("/api/today/summary", Access::SignedIn, [](RequestContext& ctx) {
    const LocalDay day = santiago_day(std::chrono::system_clock::now());
    Stmt s = ctx.db().prepare(
        "SELECT COUNT(*), COALESCE(SUM(total), 0) FROM sales "
        "WHERE company_id = ? AND status = 'paid' AND created_at >= ? AND created_at < ?");
    s.bind_all(ctx.auth().company_id, day.from, day.to);
    s.step();
    send_json(ctx.res, 200, json{{"date", day.date}, {"today", json{{"count", s.int_at(0)}, {"total", s.int_at(1)}}}});
  });
}

}  // namespace quelmora::service
