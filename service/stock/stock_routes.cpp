// Stock outside sales: the quick adjustment of one branch, transfers between branches, the
// distribution of arrived goods, the transfer history and the archive of products without stock.
// All of them are the owner's; the ones that move stock are kept once per idempotency key.

#include "catalogue/product_record.hpp"
#include "http/json_body.hpp"
#include "http/request_params.hpp"
#include "http/routes.hpp"
#include "stock/stock_adjustment.hpp"
#include "stock/stock_transfers.hpp"
#include "stock/zero_stock_archive.hpp"
#include "store/idempotency.hpp"

namespace quelmora::service {

namespace {

// The body without its key: the key says which attempt this is, the rest what was asked.
json asked(json body) {
  body.erase("idempotency_key");
  return body;
}

void send_once(RequestContext& ctx, const json& body, int status, const std::function<json()>& operation) {
  const std::string key = idempotency_key_of(body);
  const StoredAnswer answer = once_per_key(ctx.db(), ctx.auth().company_id, key, asked(body),
                                           [&] { return StoredAnswer{status, operation()}; });
  send_json(ctx.res, answer.status, answer.body);
}

bool preview_requested(const RequestContext& ctx) {
  const std::string preview = ctx.req.get_param_value("preview");
  if (preview.empty() || preview == "true" || preview == "1") return true;
  if (preview == "false" || preview == "0") return false;
  throw field_errors({{json{"query", "preview"}, "Debe ser true o false."}});
}

}  // namespace

void register_stock_routes(Router& router) {
  // adjustProductStock
  router.post("/api/products/([0-9]+)/adjust-stock", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    const json body = parse_object_body(ctx.req);
    const std::int64_t id = path_id(ctx, 0, "Producto no encontrado.");
    const CompanyScope scope = ctx.scope();
    // The path is part of what was asked: the same key for another product is another request.
    json request = body;
    request["product_id"] = id;
    const std::string key = idempotency_key_of(body);
    const StoredAnswer answer = once_per_key(ctx.db(), ctx.auth().company_id, key, asked(request), [&] {
      return StoredAnswer{200, adjust_product_stock(scope, id, body)};
    });
    send_json(ctx.res, answer.status, answer.body);
  });

  // createStockTransfer
  router.post("/api/stock-transfers", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    const json body = parse_object_body(ctx.req);
    const CompanyScope scope = ctx.scope();
    send_once(ctx, body, 201, [&] { return create_stock_transfer(scope, body); });
  });

  // distributeStock
  router.post("/api/stock-transfers/distribute", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    const json body = parse_object_body(ctx.req);
    const CompanyScope scope = ctx.scope();
    send_once(ctx, body, 201, [&] { return distribute_stock(scope, body); });
  });

  // listStockTransfers
  router.get("/api/stock-transfers", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    send_json(ctx.res, 200, list_stock_transfers(ctx.db(), ctx.auth().company_id));
  });

  // getStockTransfer
  router.get("/api/stock-transfers/([0-9]+)", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    const std::int64_t id = path_id(ctx, 0, "El traspaso no existe.");
    send_json(ctx.res, 200, get_stock_transfer(ctx.db(), ctx.auth().company_id, id));
  });

  // previewDeactivateZeroStock / applyDeactivateZeroStock
  router.post("/api/products/bulk-deactivate-zero-stock", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    parse_object_body(ctx.req);
    const bool preview = preview_requested(ctx);
    send_json(ctx.res, 200,
              preview ? preview_zero_stock_archive(ctx.db(), ctx.auth().company_id)
                      : apply_zero_stock_archive(ctx.db(), ctx.auth().company_id));
  });
}

}  // namespace quelmora::service
