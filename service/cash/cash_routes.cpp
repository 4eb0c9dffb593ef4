// Cash sessions, as far as the counter needs them: the open session of a branch, and opening one.

#include "cash/cash_sessions.hpp"
#include "common/company_scope.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"

namespace quelmora::service {

void register_cash_routes(Router& router) {
  // getCurrentCashSession: the open session of the branch, or null.
  router.get("/api/cash/current", Access::SignedIn, [](RequestContext& ctx) {
    const std::string text = ctx.req.get_param_value("branch_id");
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
      throw field_errors({{json{"query", "branch_id"}, "Indica la sucursal."}});
    }
    const std::int64_t branch_id = std::stoll(text);
    ctx.scope().require_branch_for_caller(branch_id);
    const auto id = open_cash_session_id(ctx.db(), branch_id);
    send_json(ctx.res, 200, id ? cash_session_json(ctx.db(), *id) : json(nullptr));
  });

  // openCashSession
  router.post("/api/cash/sessions", Access::SignedIn, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    send_json(ctx.res, 201, open_cash_session(ctx.db(), ctx.auth(), body));
  });
}

}  // namespace quelmora::service
