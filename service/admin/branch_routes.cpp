// The company's branches as the screens list them. Every signed-in role reads them: a cashier's
// screens show the other branches too (stock elsewhere, where a customer picks up).

#include "common/company_scope.hpp"
#include "http/routes.hpp"

namespace quelmora::service {

void register_branch_routes(Router& router) {
  // listBranches: all of them, or with `purpose` "pos" the counter branches only. Every branch
  // holds stock and none is archived yet, so "stock" and `include_archived` change nothing.
  router.get("/api/branches", Access::SignedIn, [](RequestContext& ctx) {
    const std::string purpose = ctx.req.get_param_value("purpose");
    if (!purpose.empty() && purpose != "pos" && purpose != "stock") {
      throw field_errors({{json{"query", "purpose"}, "El propósito debe ser pos o stock."}});
    }
    json branches = ctx.scope().branches();
    if (purpose == "pos") {
      json counters = json::array();
      for (auto& branch : branches) {
        if (branch["sells_at_counter"] == true) counters.push_back(std::move(branch));
      }
      branches = std::move(counters);
    }
    send_json(ctx.res, 200, branches);
  });
}

}  // namespace quelmora::service
