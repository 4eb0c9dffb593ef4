// The signed-in user's company: reading it, the support switch and the first set-up of a new
// company. The company data screens add their fields.

#include "cash/cash_settings.hpp"
#include "common/clock.hpp"
#include "common/company_scope.hpp"
#include "common/email_address.hpp"
#include "common/rut.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"
#include "printing/settings_fields.hpp"

namespace quelmora::service {

namespace {

// A company row stores only the settings it changed; the checked values go over what it had.
void merge_settings(Db& db, std::int64_t company_id, const json& changes) {
  std::string text = "{}";
  {
    Stmt s = db.prepare("SELECT settings FROM companies WHERE id = ?");
    s.bind_all(company_id);
    if (s.step()) text = s.text_at(0);
  }
  json stored = json::parse(text, nullptr, false);
  if (!stored.is_object()) stored = json::object();
  for (const auto& [key, value] : changes.items()) stored[key] = value;
  db.run("UPDATE companies SET settings = ? WHERE id = ?", stored.dump(), company_id);
}

// The card-terminal provider the counters charge with: none, the USB terminal, or a cloud one.
// "getnet" is kept as chosen, with nothing behind it yet.
bool is_pos_provider(const std::string& id) {
  return id == "none" || id == "transbank" || id == "transbank_c2c" || id == "mercado_pago_point" || id == "tuu" ||
         id == "getnet";
}

}  // namespace

void register_company_routes(Router& router) {
  // getMyCompany: the same record the session carries; every role reads it.
  router.get("/api/companies/me", Access::SignedIn, [](RequestContext& ctx) {
    send_json(ctx.res, 200, ctx.scope().company());
  });

  // updateMyCompany
  router.patch("/api/companies/me", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    for (const auto& [key, value] : body.items()) {
      if (key != "support_access_enabled" && key != "pos_provider" && key != "transbank_pos_enabled" &&
          !printing::is_printing_setting(key) && !is_cash_setting(key)) {
        fields.add_error(std::string_view(key), "Este campo no se puede cambiar aquí.");
      }
    }
    const std::optional<bool> support = fields.optional_bool("support_access_enabled");
    const std::optional<bool> transbank_pos = fields.optional_bool("transbank_pos_enabled");
    std::optional<std::optional<std::string>> pos_provider;  // set: change it; inner empty: none chosen
    if (const json* provider = fields.raw("pos_provider")) {
      if (provider->is_null()) {
        pos_provider.emplace();
      } else if (provider->is_string() && is_pos_provider(provider->get<std::string>())) {
        pos_provider.emplace(provider->get<std::string>());
      } else {
        fields.add_error("pos_provider", "Elige cómo se cobra con tarjeta: none, transbank, transbank_c2c, "
                                         "mercado_pago_point, tuu o getnet.");
      }
    }
    json settings = printing::read_printing_settings(body, fields);
    // A session already open keeps the tolerance and blind count it opened with.
    settings.update(read_cash_settings(body, fields));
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
    if (pos_provider) db.run("UPDATE companies SET pos_provider = ? WHERE id = ?", *pos_provider, company_id);
    if (transbank_pos) {
      db.run("UPDATE companies SET transbank_pos_enabled = ? WHERE id = ?", *transbank_pos, company_id);
    }
    if (!settings.empty()) merge_settings(db, company_id, settings);
    json company = ctx.scope().company();
    tx.commit();
    send_json(ctx.res, 200, company);
  });

  // completeOnboarding: the new owner confirms the company's name and RUT and names its first
  // counter branch. Sending it again changes the same branch instead of adding another.
  router.post("/api/companies/me/onboarding", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string name = fields.required_text("name", "Escribe el nombre de la empresa.");
    const std::string rut_text = fields.required_text("rut", "Ingresa el RUT de la empresa.");
    const std::string branch_name = fields.required_text("branch_name", "Escribe el nombre de la sucursal.");
    const std::optional<std::int64_t> branch_id = fields.optional_int("branch_id");
    if (count_characters(name) > 200) fields.add_error("name", "El nombre de la empresa es demasiado largo.");
    if (count_characters(branch_name) > 120) fields.add_error("branch_name", "El nombre de la sucursal es demasiado largo.");
    const auto rut = rut_text.empty() ? std::nullopt : normalize_rut(rut_text);
    if (!rut_text.empty() && !rut) {
      fields.add_error("rut", "El RUT de la empresa no es válido. Revisa el dígito verificador.");
    }
    fields.check();

    Db& db = ctx.db();
    const CompanyScope scope = ctx.scope();
    const std::int64_t company_id = scope.company_id();
    Transaction tx(db);
    if (db.scalar("SELECT 1 FROM companies WHERE rut = ? AND id != ?", *rut, company_id)) {
      throw text_error(409, "Ya hay una empresa registrada con ese RUT.");
    }
    std::optional<std::int64_t> branch = branch_id;
    if (branch) {
      scope.require_branch(*branch);
    } else {
      branch = db.scalar("SELECT id FROM branches WHERE company_id = ? AND sells_at_counter = 1 ORDER BY id LIMIT 1",
                         company_id);
    }
    const std::string now = now_iso();
    if (branch) {
      db.run("UPDATE branches SET name = ?, sells_at_counter = 1 WHERE id = ?", branch_name, *branch);
    } else {
      db.run("INSERT INTO branches (company_id, name, sells_at_counter, created_at) VALUES (?, ?, 1, ?)", company_id,
             branch_name, now);
      branch = db.last_insert_id();
    }
    db.run("UPDATE users SET default_branch_id = ? WHERE id = ? AND default_branch_id IS NULL", *branch,
           ctx.auth().user_id);
    db.run("UPDATE companies SET name = ?, rut = ?, onboarding_completed_at = COALESCE(onboarding_completed_at, ?) "
           "WHERE id = ?",
           name, *rut, now, company_id);
    json company = scope.company();
    tx.commit();
    send_json(ctx.res, 200, company);
  });
}

}  // namespace quelmora::service
