// The customer book from the counter: search and registration.

#include "customers/customers.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"

namespace quelmora::service {

// Exposes the customer book over HTTP: a ranked search, a read of one customer, and registration.
// Each route passes the caller's company from the auth context, so all lookups stay inside that
// company.
void register_customer_routes(Router& router) {
  // searchCustomers
  router.get("/api/customers/search", Access::SignedIn, [](RequestContext& ctx) {
    const std::string q = ctx.req.get_param_value("q");
    if (q.size() > 200) throw field_errors({{json{"query", "q"}, "La búsqueda es demasiado larga."}});
    int limit = 8;
    if (const std::string text = ctx.req.get_param_value("limit"); !text.empty()) {
      // At most three digits and nothing else, so stoi cannot throw or overflow. The clamp then
      // maps "0" to 1 and "999" to 50.
      if (text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) {
        throw field_errors({{json{"query", "limit"}, "Debe ser un número entero."}});
      }
      limit = std::clamp(std::stoi(text), 1, 50);
    }
    send_json(ctx.res, 200, search_customers(ctx.db(), ctx.auth().company_id, q, limit));
  });

  // getCustomer
  router.get("/api/customers/([0-9]{1,18})", Access::SignedIn, [](RequestContext& ctx) {
    // The route pattern allows at most 18 digits, which always fits in a signed 64-bit value, so
    // stoll cannot overflow.
    send_json(ctx.res, 200, customer_json(ctx.db(), ctx.auth().company_id, std::stoll(ctx.params()[0])));
  });

  // createCustomer
  router.post("/api/customers", Access::SignedIn, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    send_json(ctx.res, 201, create_customer(ctx.db(), ctx.auth(), body));
  });
}

}  // namespace quelmora::service
