// Printing: the receipt printer's bytes of a sale and of the cash papers (close ticket, movement
// voucher), the width ruler and product labels (ZPL and PDF).

#include "cash/cash_movements.hpp"
#include "cash/cash_sessions.hpp"
#include "common/company_scope.hpp"
#include "common/money_text.hpp"
#include "http/request_params.hpp"
#include "http/routes.hpp"
#include "printing/label_layout.hpp"
#include "printing/label_output.hpp"
#include "printing/logo.hpp"
#include "printing/ruler.hpp"
#include "printing/sale_ticket.hpp"
#include "printing/ticket_settings.hpp"
#include "printing/ticket_source.hpp"
#include "selling/sale_record.hpp"

namespace quelmora::service {

namespace {

using namespace printing;

// Every printed file is sent with status 200, no caching and no content sniffing. The disposition
// defaults to attachment; the label PDF passes "inline" so the browser opens it. The filename goes
// inside quotes exactly as given, and each caller here builds it from a fixed prefix and a numeric
// id.
void send_bytes(RequestContext& ctx, const std::string& bytes, const char* content_type, const std::string& filename,
                const char* disposition = "attachment") {
  ctx.res.status = 200;
  ctx.res.set_content(bytes, content_type);
  ctx.res.set_header("Content-Disposition", std::string(disposition) + "; filename=\"" + filename + "\"");
  ctx.res.set_header("X-Content-Type-Options", "nosniff");
  ctx.res.set_header("Cache-Control", "no-store");
}

// Loads one product together with its category name and its variant group's attribute. Filtering
// by company means a product id from another company finds nothing, which the route reports as
// 404.
std::optional<LabelProduct> find_label_product(Db& db, std::int64_t company_id, std::int64_t product_id) {
  Stmt s = db.prepare(R"sql(
SELECT p.name, p.price, p.barcode, p.sku, c.name, p.brand, p.size, p.measurement_value, p.measurement_unit,
       p.sale_mode, p.sale_unit, g.attribute_name, p.variant_label
FROM products p
LEFT JOIN categories c ON c.id = p.category_id
LEFT JOIN variant_groups g ON g.id = p.variant_group_id
WHERE p.id = ? AND p.company_id = ?)sql");
  // Parameter order follows the placeholders: product id first, then company id.
  s.bind_all(product_id, company_id);
  if (!s.step()) return std::nullopt;
  LabelProduct p;
  p.name = s.text_at(0);
  p.price = s.int_at(1);
  // Nullable text columns become empty strings, so the label layout never sees a missing value.
  p.barcode = s.opt_text_at(2).value_or("");
  p.sku = s.opt_text_at(3).value_or("");
  p.category = s.opt_text_at(4).value_or("");
  p.brand = s.opt_text_at(5).value_or("");
  p.size = s.opt_text_at(6).value_or("");
  // A measurement needs both a stored value and a unit. The value goes through thousandths after
  // being scaled by 1000, so 1.5 becomes 1500 before formatting.
  if (!s.null_at(7) && s.opt_text_at(8)) {
    // 500 g, 1,5 l: the stored figure with a decimal comma, at most three decimals.
    p.measurement = thousandths(std::llround(s.real_at(7) * 1000)) + " " + *s.opt_text_at(8);
  } else if (s.opt_text_at(9).value_or("") == "bulk") {
    // Without a measurement, a product sold in bulk shows "por" plus its sale unit, which defaults
    // to kg when none is stored.
    p.measurement = "por " + s.opt_text_at(10).value_or("kg");
  }
  // A variant group by material names each variant's material.
  const std::string attribute = s.opt_text_at(11).value_or("");
  // Only these two spellings of the attribute match. Any other spelling leaves material empty.
  if (attribute == "material" || attribute == "Material") p.material = s.opt_text_at(12).value_or("");
  return p;
}

// The shop as its papers print it, with its stored logo when it has one.
TicketShop shop_of(Db& db, const CompanyScope& scope, const json& company) {
  // The logo is looked up only when email_brand_logo_url is a string. Otherwise the shop keeps
  // what ticket_shop_of built.
  TicketShop shop = ticket_shop_of(company);
  if (company["email_brand_logo_url"].is_string()) {
    shop.logo = company_ticket_logo(db, scope.company_id(), company["email_brand_logo_url"].get<std::string>());
  }
  return shop;
}

}  // namespace

void register_printing_routes(Router& router) {
  // fetchTicketBytes: the same sale always gives the same bytes (nothing here reads the clock);
  // the copies are the client's, one per answer.
  router.get("/api/sales/(\\d+)/ticket\\.bin", Access::SignedIn, [](RequestContext& ctx) {
    const std::int64_t sale_id = path_id(ctx, 0, "La venta no existe.");
    const CompanyScope scope = ctx.scope();
    // The sale is loaded within the caller's company.
    const json sale = load_sale(ctx.db(), scope.company_id(), sale_id);
    const json company = scope.company();
    const TicketShop shop = shop_of(ctx.db(), scope, company);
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
    // The format is checked before the product is looked up, so a bad format is reported even when
    // the product does not exist.
    const std::string format = ctx.req.get_param_value("format");
    if (format != "zpl" && format != "pdf") {
      throw field_errors({{json{"query", "format"}, "El formato de la etiqueta debe ser zpl o pdf."}});
    }
    const std::int64_t product_id = path_id(ctx, 0, "El producto no existe.");
    const CompanyScope scope = ctx.scope();
    const auto product = find_label_product(ctx.db(), scope.company_id(), product_id);
    if (!product) throw text_error(404, "El producto no existe.");
    const LabelLayout layout = lay_out_label(*product, LabelSettings::from_company(scope.company()));
    const std::string name = "etiqueta-" + std::to_string(product_id);
    if (format == "zpl") {
      // ZPL goes out as UTF-8 text to download. The PDF is shown inline.
      send_bytes(ctx, label_zpl(layout), "text/plain; charset=utf-8", name + ".zpl");
    } else {
      send_bytes(ctx, label_pdf(layout), "application/pdf", name + ".pdf", "inline");
    }
  });

  // fetchCashCloseTicketBytes: the close as stored, so the same session prints the same bytes.
  router.get("/api/cash/sessions/(\\d+)/close-ticket\\.bin", Access::SignedIn, [](RequestContext& ctx) {
    const CompanyScope scope = ctx.scope();
    // The session is resolved through the caller's scope before anything else is read.
    const CashSessionRef session = cash_session_for_caller(scope, path_id(ctx, 0, "La caja no existe."));
    // An open session has no close yet, so it is refused with 409 instead of printing partial
    // totals.
    if (session.open) {
      throw text_error(409, "La caja sigue abierta: el ticket de cierre se imprime al cerrarla.");
    }
    const json record = cash_session_json(ctx.db(), session.id, ctx.auth(), true);
    const json company = scope.company();
    const std::string bytes = cash_close_ticket_bytes(cash_close_paper_of(record), shop_of(ctx.db(), scope, company),
                                                      TicketSettings::from_company(company));
    send_bytes(ctx, bytes, "application/octet-stream", "cierre-caja-" + std::to_string(session.id) + ".bin");
  });

  // fetchCashMovementVoucherBytes
  router.get("/api/cash/sessions/(\\d+)/movements/(\\d+)/voucher\\.bin", Access::SignedIn, [](RequestContext& ctx) {
    const CompanyScope scope = ctx.scope();
    const CashSessionRef session = cash_session_for_caller(scope, path_id(ctx, 0, "La caja no existe."));
    const std::int64_t movement_id = path_id(ctx, 1, "El movimiento no existe.");
    // The movement is looked up inside the session resolved above, so a movement id from another
    // session gives 404.
    const auto movement = find_cash_movement(ctx.db(), session.id, movement_id);
    if (!movement) throw text_error(404, "El movimiento no existe.");
    // The branch name is read from the session record and must be a string there.
    const std::string branch_name =
        cash_session_json(ctx.db(), session.id, ctx.auth(), false)["branch_name"].get<std::string>();
    const json company = scope.company();
    const std::string bytes =
        cash_movement_voucher_bytes(cash_movement_paper_of(*movement), session.id, branch_name,
                                    shop_of(ctx.db(), scope, company), TicketSettings::from_company(company));
    // The file is named after the movement, not the session.
    send_bytes(ctx, bytes, "application/octet-stream", "voucher-" + std::to_string(movement_id) + ".bin");
  });
}

}  // namespace quelmora::service
