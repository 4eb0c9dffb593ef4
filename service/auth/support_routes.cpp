// Support sessions: the maker's staff enter a shop that allows it, acting as its owner, each
// entry on record.

#include "common/clock.hpp"
#include "common/email_address.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"

namespace quelmora::service {

void register_admin_routes(Router& router) {
  // listAdminCompanies
  router.get("/api/admin/companies", Access::SignedIn, [](RequestContext& ctx) {
    // Only platform administrators may list companies. Every company is listed, whether or not it
    // allows support access.
    require_platform_admin(ctx.auth());
    // The owner shown is the active owner with the lowest id, the same one impersonation acts as.
    // Companies sort by display name unless it is blank, else by name, case-insensitively, then by
    // id.
    Stmt s = ctx.db().prepare(R"sql(
SELECT c.id, c.display_name, c.name, c.rut, o.email, o.full_name, c.support_access_enabled
FROM companies c
LEFT JOIN users o ON o.id = (SELECT id FROM users WHERE company_id = c.id AND role = 'owner' AND is_active = 1
                             ORDER BY id LIMIT 1)
ORDER BY COALESCE(NULLIF(TRIM(c.display_name), ''), c.name) COLLATE NOCASE, c.id)sql");
    json list = json::array();
    // Null text columns become JSON null rather than empty strings.
    auto opt = [&](int i) { return s.null_at(i) ? json(nullptr) : json(s.text_at(i)); };
    while (s.step()) {
      list.push_back(json{{"id", s.int_at(0)},
                          {"display_name", opt(1)},
                          {"name", s.text_at(2)},
                          {"rut", opt(3)},
                          {"owner_email", opt(4)},
                          {"owner_name", opt(5)},
                          {"support_access_enabled", s.int_at(6) != 0}});
    }
    send_json(ctx.res, 200, list);
  });

  // startImpersonation
  router.post("/api/admin/impersonate/([0-9]+)", Access::SignedIn, [](RequestContext& ctx) {
    require_platform_admin(ctx.auth());
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::optional<std::string> reason = fields.optional_text("reason");
    // The 500 limit counts characters, not bytes.
    if (reason && count_characters(*reason) > 500) fields.add_error("reason", "El motivo puede tener hasta 500 caracteres.");
    fields.check();
    const std::string& id_text = ctx.params()[0];
    // Eighteen digits always fit a signed 64-bit integer (999999999999999999 is below
    // 9223372036854775807), so stoll cannot overflow here. Longer ids are answered as a missing
    // company.
    if (id_text.size() > 18) throw text_error(404, "La empresa no existe.");
    const std::int64_t company_id = std::stoll(id_text);

    Db& db = ctx.db();
    // The checks, the access row and the session all run in one transaction. It is committed only
    // after the session exists, so the access record and its session are committed together.
    Transaction tx(db);
    const auto allowed = db.scalar("SELECT support_access_enabled FROM companies WHERE id = ?", company_id);
    if (!allowed) throw text_error(404, "La empresa no existe.");
    // A company that turned support access off gets a coded 403 that the client can tell apart
    // from other refusals.
    if (*allowed == 0) {
      throw coded_error(403, "El cliente desactivó el acceso de soporte en Configuración → Seguridad.",
                        "support_access_disabled", "support_access_disabled");
    }
    const auto owner = db.scalar(
        "SELECT id FROM users WHERE company_id = ? AND role = 'owner' AND is_active = 1 ORDER BY id LIMIT 1",
        company_id);
    if (!owner) throw text_error(409, "La empresa no tiene un administrador activo al que acompañar.");
    db.run(
        "INSERT INTO support_accesses (platform_admin_user_id, target_company_id, acting_user_id, reason, started_at) "
        "VALUES (?, ?, ?, ?, ?)",
        ctx.auth().user_id, company_id, *owner, reason, now_iso());
    SessionOrigin origin = origin_of(ctx);
    // The support label replaces the browser's label. The access id ties the session to its
    // record, which is how the session list and the log recognise it.
    origin.device_label = "Soporte Quelmora";
    origin.support_access_id = db.last_insert_id();
    // The session belongs to the owner, not the staff member, and lasts the support lifetime. The
    // staff member's own session is left as it was.
    const IssuedSession session = open_session(db, *owner, ctx.state.config.support_session_lifetime, origin);
    tx.commit();
    send_json(ctx.res, 200,
              json{{"access_token", session.access_token}, {"token_type", "bearer"}, {"expires_at", session.expires_at}});
  });

  // stopImpersonation: ends the support session; the staff member's own session was never touched.
  router.post("/api/admin/impersonation/stop", Access::SignedIn, [](RequestContext& ctx) {
    // There is no platform-admin check, because the caller is acting as the owner. Any caller
    // whose session is a support session may end it.
    if (!ctx.auth().in_support_session()) throw text_error(409, "No hay una sesión de soporte en curso.");
    revoke_session(ctx.db(), ctx.auth().session_id, "support_ended");
    ctx.res.status = 204;
  });

  // getImpersonationLog
  router.get("/api/admin/impersonation/log", Access::SignedIn, [](RequestContext& ctx) {
    require_platform_admin(ctx.auth());
    const std::string now = now_iso();
    Stmt s = ctx.db().prepare(R"sql(
SELECT a.id, a.target_company_id, COALESCE(NULLIF(TRIM(c.display_name), ''), c.name), admin.full_name, a.reason,
       a.started_at,
       COALESCE(a.ended_at, s.revoked_at, CASE WHEN s.expires_at <= ?1 THEN s.expires_at END),
       owner.full_name, (SELECT COUNT(*) FROM sales WHERE support_access_id = a.id)
FROM support_accesses a
JOIN companies c ON c.id = a.target_company_id
JOIN users admin ON admin.id = a.platform_admin_user_id
JOIN users owner ON owner.id = a.acting_user_id
LEFT JOIN auth_sessions s ON s.support_access_id = a.id
ORDER BY a.started_at DESC, a.id DESC
LIMIT 200)sql");
    // ?1 is the current time, used only to decide whether the session's expiry has passed.
    s.bind_all(now);
    json list = json::array();
    while (s.step()) {
      const bool ended = !s.null_at(6);
      list.push_back(json{{"id", s.int_at(0)},
                          {"target_company_id", s.int_at(1)},
                          {"target_company_name", s.text_at(2)},
                          {"platform_admin_name", s.text_at(3)},
                          {"reason", s.null_at(4) ? json(nullptr) : json(s.text_at(4))},
                          {"active", !ended},
                          {"started_at", s.text_at(5)},
                          {"ended_at", ended ? json(s.text_at(6)) : json(nullptr)},
                          // Whose name the staff acted in, and what they sold in it.
                          {"on_behalf_of_name", s.text_at(7)},
                          {"sales_created", s.int_at(8)}});
    }
    send_json(ctx.res, 200, list);
  });
}

}  // namespace quelmora::service
