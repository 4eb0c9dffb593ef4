// Sales. For now the price of a cart, computed exactly as a sale of it will be: from the
// service's own prices and the shop's rules.

#include "core/cart_pricing.hpp"
#include "core/company_scope.hpp"
#include "core/json_body.hpp"
#include "core/routes/routes.hpp"

namespace quelmora::service {

void register_sales_routes(Router& router) {
  // quoteSale: nothing is recorded and no stock moves.
  router.post("/api/sales/quote", Access::SignedIn, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    const CompanyScope scope = ctx.scope();
    send_json(ctx.res, 200, price_cart(ctx.db(), ctx.auth(), scope.company(), body));
  });
}

}  // namespace quelmora::service
