// The product catalogue as the counter uses it: the POS catalogue and the suggestions beside a cart.

#include <chrono>
#include <vector>

#include "common/company_scope.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"
#include "selling/pos_catalog.hpp"
#include "selling/pos_suggestions.hpp"

namespace quelmora::service {

namespace {

// A cart never holds more lines than this; a longer list is not a cart.
constexpr std::size_t kMaxCartProducts = 500;

}  // namespace

void register_pos_routes(Router& router) {
  // getPosCatalog
  router.get("/api/products/pos-catalog", Access::SignedIn, [](RequestContext& ctx) {
    send_json(ctx.res, 200, pos_catalog(ctx.db(), ctx.auth().company_id));
  });

  // getPosSuggestions
  router.post("/api/products/pos-suggestions", Access::SignedIn, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    std::vector<std::int64_t> ids;
    const json* list = fields.raw("product_ids");
    if (list == nullptr || list->is_null()) {
      // An empty cart: nothing to suggest.
    } else if (!list->is_array() || list->size() > kMaxCartProducts) {
      fields.add_error("product_ids", "Debe ser una lista de productos.");
    } else {
      for (std::size_t i = 0; i < list->size(); ++i) {
        const json& id = (*list)[i];
        if (!id.is_number_integer()) {
          fields.add_error(json{"body", "product_ids", i}, "Debe ser el número de un producto.");
          continue;
        }
        ids.push_back(id.get<std::int64_t>());
      }
    }
    const std::optional<std::int64_t> branch_id = fields.optional_int("branch_id");
    fields.check();

    const CompanyScope scope = ctx.scope();
    if (branch_id) scope.require_branch_for_caller(*branch_id);
    send_json(ctx.res, 200,
              json{{"sections", pos_suggestions(ctx.db(), scope.company(), branch_id, ids,
                                                std::chrono::system_clock::now())}});
  });
}

}  // namespace quelmora::service
