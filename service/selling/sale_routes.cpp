// Sales: the price of a cart, the sale created from the same computation and its payment
// confirmed or rejected, the receipt PDF and its public link.

#include <fmt/format.h>

#include "common/clock.hpp"
#include "common/company_scope.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"
#include "selling/cart_pricing.hpp"
#include "selling/sale_checkout.hpp"
#include "selling/sale_record.hpp"
#include "store/idempotency.hpp"
#include "store/secrets.hpp"
#include "tax_documents/dte_pdf.hpp"

namespace quelmora::service {

namespace {

std::int64_t sale_id_param(const RequestContext& ctx) {
  const std::string& text = ctx.params()[0];
  if (text.size() > 18) throw text_error(404, "La venta no existe.");
  return std::stoll(text);
}

// The sale whose document can be shown: emitted, and the caller's company's.
json emitted_sale(Db& db, std::int64_t company_id, std::int64_t sale_id) {
  json sale = load_sale(db, company_id, sale_id);
  if (!sale["dte_emision"].is_object() || sale["dte_emision"]["status"] != "emitted") {
    throw text_error(404, "Esta venta no tiene una boleta emitida.");
  }
  return sale;
}

void send_pdf(httplib::Response& res, const std::string& bytes, const std::string& filename, bool inline_view) {
  res.status = 200;
  res.set_content(bytes, "application/pdf");
  res.set_header("Content-Disposition",
                 fmt::format("{}; filename=\"{}\"", inline_view ? "inline" : "attachment", filename));
  res.set_header("X-Content-Type-Options", "nosniff");
}

std::string pdf_name(const json& sale) {
  return fmt::format("boleta-{}.pdf", sale["dte_emision"]["folio"].is_null() ? sale["id"].dump()
                                                                               : sale["dte_emision"]["folio"].dump());
}

}  // namespace

void register_sales_routes(Router& router) {
  // quoteSale: nothing is recorded and no stock moves.
  router.post("/api/sales/quote", Access::SignedIn, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    const CompanyScope scope = ctx.scope();
    send_json(ctx.res, 200, price_cart(ctx.db(), ctx.auth(), scope.company(), body));
  });

  // createSale: once per idempotency key; a time-out and a retry make one sale.
  router.post("/api/sales", Access::SignedIn, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    const std::string key = idempotency_key_of(body);
    const CompanyScope scope = ctx.scope();
    const json company = scope.company();
    Db& db = ctx.db();
    const StoredAnswer answer = once_per_key(db, ctx.auth().company_id, key, body, [&] {
      return StoredAnswer{201, create_sale(db, ctx.auth(), company, body)};
    });
    send_json(ctx.res, answer.status, answer.body);
  });

  // getSale
  router.get("/api/sales/([0-9]+)", Access::SignedIn, [](RequestContext& ctx) {
    send_json(ctx.res, 200, load_sale(ctx.db(), ctx.auth().company_id, sale_id_param(ctx)));
  });

  // confirmSalePayment: safe to repeat.
  router.post("/api/sales/([0-9]+)/confirm-payment", Access::SignedIn, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    const CompanyScope scope = ctx.scope();
    send_json(ctx.res, 200, confirm_sale_payment(ctx.db(), ctx.auth(), scope.company(), sale_id_param(ctx), body));
  });

  // rejectSalePayment: no stock moves, no document.
  router.post("/api/sales/([0-9]+)/reject-payment", Access::SignedIn, [](RequestContext& ctx) {
    parse_object_body(ctx.req);
    send_json(ctx.res, 200, reject_sale_payment(ctx.db(), ctx.auth(), sale_id_param(ctx)));
  });

  // downloadDtePdf
  router.get("/api/sales/([0-9]+)/dte/pdf", Access::SignedIn, [](RequestContext& ctx) {
    const json sale = emitted_sale(ctx.db(), ctx.auth().company_id, sale_id_param(ctx));
    send_pdf(ctx.res, render_dte_pdf(ctx.scope().company(), sale), pdf_name(sale), false);
  });

  // createDteShareLink: a public address for the customer. It carries its own random token,
  // stored only as a hash, never the caller's sign-in.
  router.post("/api/sales/([0-9]+)/dte/share-link", Access::SignedIn, [](RequestContext& ctx) {
    parse_object_body(ctx.req);
    Db& db = ctx.db();
    const json sale = emitted_sale(db, ctx.auth().company_id, sale_id_param(ctx));
    const std::string token = new_token();
    db.run(
        "INSERT INTO dte_share_links (company_id, sale_id, token_hash, created_by_user_id, created_at) "
        "VALUES (?, ?, ?, ?, ?)",
        ctx.auth().company_id, sale["id"].get<std::int64_t>(), sha256_hex(token), ctx.auth().user_id, now_iso());
    send_json(ctx.res, 200, json{{"public_url", ctx.state.config.public_origin + "/api/public/dte/" + token + ".pdf"}});
  });

  // The shared receipt, for whoever holds the link.
  router.get("/api/public/dte/([A-Za-z0-9_-]{20,64})\\.pdf", Access::Public, [](RequestContext& ctx) {
    Db& db = ctx.db();
    Stmt s = db.prepare("SELECT company_id, sale_id FROM dte_share_links WHERE token_hash = ?");
    s.bind_all(sha256_hex(ctx.params()[0]));
    if (!s.step()) throw text_error(404, "El enlace de la boleta no existe.");
    const std::int64_t company_id = s.int_at(0);
    const std::int64_t sale_id = s.int_at(1);
    s.reset();
    const json sale = emitted_sale(db, company_id, sale_id);
    AuthContext owner_view;
    owner_view.company_id = company_id;
    send_pdf(ctx.res, render_dte_pdf(CompanyScope(db, owner_view).company(), sale), pdf_name(sale), true);
  });
}

}  // namespace quelmora::service
