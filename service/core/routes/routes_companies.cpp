// The signed-in user's company. For now only the support switch is written here; the company
// data screens add their fields.

#include "core/clock.hpp"
#include "core/company_scope.hpp"
#include "core/json_body.hpp"
#include "core/routes/routes.hpp"

namespace quelmora::service {

void register_company_routes(Router& router) {
  // updateMyCompany
  router.patch("/api/companies/me", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    for (const auto& [key, value] : body.items()) {
      if (key != "support_access_enabled") fields.add_error(std::string_view(key), "Este campo no se puede cambiar aquí.");
    }
    const std::optional<bool> support = fields.optional_bool("support_access_enabled");
    fields.check();

    Db& db = ctx.db();
    const std::int64_t company_id = ctx.auth().company_id;
    Transaction tx(db);
    if (support) {
      db.run("UPDATE companies SET support_access_enabled = ? WHERE id = ?", *support, company_id);
      if (!*support) {
        // Closing the door also ends the support sessions running inside.
        std::vector<std::int64_t> running;
        {
          Stmt s = db.prepare(
              "SELECT id FROM auth_sessions WHERE company_id = ? AND support_access_id IS NOT NULL "
              "AND revoked_at IS NULL");
          s.bind_all(company_id);
          while (s.step()) running.push_back(s.int_at(0));
        }
        for (const auto id : running) revoke_session(db, id, "support_access_disabled");
      }
    }
    json company = ctx.scope().company();
    tx.commit();
    send_json(ctx.res, 200, company);
  });
}

}  // namespace quelmora::service
