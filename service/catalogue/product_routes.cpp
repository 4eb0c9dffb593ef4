// The catalogue's shared lists that screens choose from.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/text_fold.hpp"
#include "http/routes.hpp"

namespace quelmora::service {

void register_product_routes(Router& router) {
  // listCategories: the names a product form or a label exception may choose from, in the order
  // a Spanish reader expects ("Lácteos" before "Librería"; SQLite's NOCASE ignores accents' letters).
  router.get("/api/products/categories", Access::SignedIn, [](RequestContext& ctx) {
    Stmt s = ctx.db().prepare("SELECT name FROM categories WHERE company_id = ?");
    s.bind(1, ctx.auth().company_id);
    std::vector<std::pair<std::string, std::string>> names;  // folded, as stored
    while (s.step()) {
      std::string name = s.text_at(0);
      names.emplace_back(fold_text(name), std::move(name));
    }
    std::sort(names.begin(), names.end());
    json answer = json::array();
    for (auto& [folded, name] : names) answer.push_back(std::move(name));
    send_json(ctx.res, 200, answer);
  });
}

}  // namespace quelmora::service
