// The company's branches as the screens list them, and what an owner sets on each. Every signed-in
// role reads them: a cashier's screens show the other branches too (stock elsewhere, where a
// customer picks up).

#include "common/company_scope.hpp"
#include "http/json_body.hpp"
#include "http/request_params.hpp"
#include "http/routes.hpp"
#include "printing/settings_fields.hpp"

namespace quelmora::service {

namespace {

json branch_answer(const CompanyScope& scope, std::int64_t branch_id) {
  for (const auto& b : scope.branches()) {
    if (b["id"] == branch_id) return b;
  }
  throw text_error(404, "La sucursal no existe.");
}

}  // namespace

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

  // updateBranch: the printers each branch prints on and the cash it keeps for change (owners).
  router.patch("/api/branches/(\\d+)", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    const std::int64_t branch_id = path_id(ctx, 0, "La sucursal no existe.");
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    for (const auto& [key, value] : body.items()) {
      if (key != "ticket_printer_name" && key != "label_printer_name" && key != "cash_float_amount") {
        fields.add_error(std::string_view(key), "Este campo no se puede cambiar aquí.");
      }
    }
    const json ticket = printing::read_printer_name(fields, "ticket_printer_name",
                                                    "El nombre de la impresora de tickets admite hasta 200 caracteres.");
    const json label = printing::read_printer_name(fields, "label_printer_name",
                                                   "El nombre de la impresora de etiquetas admite hasta 200 caracteres.");
    std::optional<std::int64_t> cash_float;
    if (body.contains("cash_float_amount")) {
      const char* message = "El fondo fijo tiene que ser un monto de 0 o más.";
      cash_float = fields.required_pesos("cash_float_amount", 0, message, message);
    }
    fields.check();

    Db& db = ctx.db();
    const CompanyScope scope = ctx.scope();
    Transaction tx(db);
    scope.require_branch(branch_id);
    auto value = [](const json& v) { return v.is_null() ? std::optional<std::string>() : v.get<std::string>(); };
    if (body.contains("ticket_printer_name")) {
      db.run("UPDATE branches SET ticket_printer_name = ? WHERE id = ?", value(ticket), branch_id);
    }
    if (body.contains("label_printer_name")) {
      db.run("UPDATE branches SET label_printer_name = ? WHERE id = ?", value(label), branch_id);
    }
    if (cash_float) db.run("UPDATE branches SET cash_float_amount = ? WHERE id = ?", *cash_float, branch_id);
    json answer = branch_answer(scope, branch_id);
    tx.commit();
    send_json(ctx.res, 200, answer);
  });
}

}  // namespace quelmora::service
