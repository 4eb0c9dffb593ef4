// Printing: the receipt printer's bytes of a sale, the width ruler, product labels (ZPL and PDF)
// and the printer names of a branch.

#include "common/company_scope.hpp"
#include "common/money_text.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"
#include "printing/label_layout.hpp"
#include "printing/label_output.hpp"
#include "printing/logo.hpp"
#include "printing/ruler.hpp"
#include "printing/sale_ticket.hpp"
#include "printing/settings_fields.hpp"
#include "printing/ticket_settings.hpp"
#include "printing/ticket_source.hpp"
#include "selling/sale_record.hpp"

namespace quelmora::service {

namespace {

using namespace printing;

// An id in a path; one too long to be a row id is a row that does not exist.
std::int64_t id_param(const RequestContext& ctx, std::size_t index, const char* missing) {
  const std::string& text = ctx.params()[index];
  if (text.size() > 18) throw text_error(404, missing);
  return std::stoll(text);
}

void send_bytes(RequestContext& ctx, const std::string& bytes, const char* content_type, const std::string& filename,
                const char* disposition = "attachment") {
  ctx.res.status = 200;
  ctx.res.set_content(bytes, content_type);
  ctx.res.set_header("Content-Disposition", std::string(disposition) + "; filename=\"" + filename + "\"");
  ctx.res.set_header("X-Content-Type-Options", "nosniff");
  ctx.res.set_header("Cache-Control", "no-store");
}

std::optional<LabelProduct> find_label_product(Db& db, std::int64_t company_id, std::int64_t product_id) {
  Stmt s = db.prepare(R"sql(
SELECT p.name, p.price, p.barcode, p.sku, c.name, p.brand, p.size, p.measurement_value, p.measurement_unit,
       p.sale_mode, p.sale_unit, g.attribute_name, p.variant_label
FROM products p
LEFT JOIN categories c ON c.id = p.category_id
LEFT JOIN variant_groups g ON g.id = p.variant_group_id
WHERE p.id = ? AND p.company_id = ?)sql");
  s.bind_all(product_id, company_id);
  if (!s.step()) return std::nullopt;
  LabelProduct p;
  p.name = s.text_at(0);
  p.price = s.int_at(1);
  p.barcode = s.opt_text_at(2).value_or("");
  p.sku = s.opt_text_at(3).value_or("");
  p.category = s.opt_text_at(4).value_or("");
  p.brand = s.opt_text_at(5).value_or("");
  p.size = s.opt_text_at(6).value_or("");
  if (!s.null_at(7) && s.opt_text_at(8)) {
    // 500 g, 1,5 l: the stored figure with a decimal comma, at most three decimals.
    p.measurement = thousandths(std::llround(s.real_at(7) * 1000)) + " " + *s.opt_text_at(8);
  } else if (s.opt_text_at(9).value_or("") == "bulk") {
    p.measurement = "por " + s.opt_text_at(10).value_or("kg");
  }
  // A variant group by material names each variant's material.
  const std::string attribute = s.opt_text_at(11).value_or("");
  if (attribute == "material" || attribute == "Material") p.material = s.opt_text_at(12).value_or("");
  return p;
}

json branch_answer(const CompanyScope& scope, std::int64_t branch_id) {
  for (const auto& b : scope.branches()) {
    if (b["id"] == branch_id) return b;
  }
  throw text_error(404, "La sucursal no existe.");
}

}  // namespace

void register_printing_routes(Router& router) {
  // fetchTicketBytes: the same sale always gives the same bytes (nothing here reads the clock);
  // the copies are the client's, one per answer.
  router.get("/api/sales/(\\d+)/ticket\\.bin", Access::SignedIn, [](RequestContext& ctx) {
    const std::int64_t sale_id = id_param(ctx, 0, "La venta no existe.");
    const CompanyScope scope = ctx.scope();
    const json sale = load_sale(ctx.db(), scope.company_id(), sale_id);
    const json company = scope.company();
    TicketShop shop = ticket_shop_of(company);
    if (company["email_brand_logo_url"].is_string()) {
      shop.logo = company_ticket_logo(ctx.db(), scope.company_id(), company["email_brand_logo_url"].get<std::string>());
    }
    const std::string bytes = sale_ticket_bytes(ticket_sale_of(sale), shop, TicketSettings::from_company(company));
    send_bytes(ctx, bytes, "application/octet-stream", "ticket-" + std::to_string(sale_id) + ".bin");
  });

  // fetchTicketWidthRulerBytes
  router.get("/api/companies/ticket-width-ruler\\.bin", Access::SignedIn, [](RequestContext& ctx) {
    const json company = ctx.scope().company();
    send_bytes(ctx, ticket_width_ruler_bytes(TicketSettings::from_company(company)), "application/octet-stream",
               "regla-ancho.bin");
  });

  // The product label as ZPL (label printers) or PDF (the browser's print dialog).
  router.get("/api/products/(\\d+)/label", Access::SignedIn, [](RequestContext& ctx) {
    const std::string format = ctx.req.get_param_value("format");
    if (format != "zpl" && format != "pdf") {
      throw field_errors({{json{"query", "format"}, "El formato de la etiqueta debe ser zpl o pdf."}});
    }
    const std::int64_t product_id = id_param(ctx, 0, "El producto no existe.");
    const CompanyScope scope = ctx.scope();
    const auto product = find_label_product(ctx.db(), scope.company_id(), product_id);
    if (!product) throw text_error(404, "El producto no existe.");
    const LabelLayout layout = lay_out_label(*product, LabelSettings::from_company(scope.company()));
    const std::string name = "etiqueta-" + std::to_string(product_id);
    if (format == "zpl") {
      send_bytes(ctx, label_zpl(layout), "text/plain; charset=utf-8", name + ".zpl");
    } else {
      send_bytes(ctx, label_pdf(layout), "application/pdf", name + ".pdf", "inline");
    }
  });

  // updateBranch, for the printers each branch prints on.
  router.patch("/api/branches/(\\d+)", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    const std::int64_t branch_id = id_param(ctx, 0, "La sucursal no existe.");
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    for (const auto& [key, value] : body.items()) {
      if (key != "ticket_printer_name" && key != "label_printer_name") {
        fields.add_error(std::string_view(key), "Este campo no se puede cambiar aquí.");
      }
    }
    const json ticket = read_printer_name(fields, "ticket_printer_name",
                                          "El nombre de la impresora de tickets admite hasta 200 caracteres.");
    const json label = read_printer_name(fields, "label_printer_name",
                                         "El nombre de la impresora de etiquetas admite hasta 200 caracteres.");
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
    json answer = branch_answer(scope, branch_id);
    tx.commit();
    send_json(ctx.res, 200, answer);
  });
}

}  // namespace quelmora::service
