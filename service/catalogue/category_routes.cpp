// Category administration: how many products each category has, and renaming, merging or
// removing one across every product at once. Also the margins that suggest a price per category.

#include <fmt/format.h>

#include "catalogue/product_write.hpp"
#include "common/clock.hpp"
#include "common/plain_text.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"

namespace quelmora::service {

namespace {

constexpr std::size_t kMaxCategoryBytes = 480;  // 120 letters of up to four bytes

// Product ids that use a category, as primary (products.category_id) or among its categories.
constexpr const char* kProductsOfCategory = R"sql(
SELECT product_id FROM product_categories WHERE category_id = ?1
UNION SELECT id FROM products WHERE category_id = ?1)sql";

std::int64_t reassign_category(Db& db, std::int64_t company_id, std::int64_t from_id,
                               const std::optional<std::string>& to) {
  std::vector<std::int64_t> products;
  {
    Stmt s = db.prepare(kProductsOfCategory);
    s.bind_all(from_id);
    while (s.step()) products.push_back(s.int_at(0));
  }
  std::optional<std::int64_t> target;
  if (to) target = db.scalar("SELECT id FROM categories WHERE company_id = ? AND name = ?", company_id, *to);
  if (to && !target) {
    // A plain rename: every link stays where it is.
    db.run("UPDATE categories SET name = ? WHERE id = ?", *to, from_id);
    return static_cast<std::int64_t>(products.size());
  }
  if (target && *target == from_id) return static_cast<std::int64_t>(products.size());
  for (const auto product : products) {
    const bool was_primary =
        db.scalar("SELECT 1 FROM products WHERE id = ? AND category_id = ?", product, from_id).has_value();
    db.run("DELETE FROM product_categories WHERE product_id = ? AND category_id = ?", product, from_id);
    if (target) {
      db.run(
          "INSERT INTO product_categories (product_id, category_id, is_primary, position) VALUES (?, ?, 0, "
          "(SELECT COALESCE(MAX(position), -1) + 1 FROM product_categories WHERE product_id = ?)) "
          "ON CONFLICT (product_id, category_id) DO NOTHING",
          product, *target, product);
    }
    if (!was_primary) continue;
    // The primary goes to the merged category, else to the first one left.
    std::optional<std::int64_t> primary = target;
    if (!primary) {
      primary = db.scalar("SELECT category_id FROM product_categories WHERE product_id = ? ORDER BY position LIMIT 1",
                          product);
    }
    db.run("UPDATE product_categories SET is_primary = (category_id IS ?) WHERE product_id = ?", primary, product);
    db.run("UPDATE products SET category_id = ?, updated_at = ? WHERE id = ?", primary, now_iso(), product);
  }
  db.run("DELETE FROM categories WHERE id = ?", from_id);
  return static_cast<std::int64_t>(products.size());
}

}  // namespace

void register_category_routes(Router& router) {
  // listCategoriesOverview
  router.get("/api/products/categories/overview", Access::SignedIn, [](RequestContext& ctx) {
    Stmt s = ctx.db().prepare(R"sql(
WITH links AS (
  SELECT pc.category_id, pc.product_id FROM product_categories pc
  JOIN categories c ON c.id = pc.category_id WHERE c.company_id = ?1
  UNION
  SELECT category_id, id FROM products WHERE company_id = ?1 AND category_id IS NOT NULL)
SELECT c.name, COUNT(p.id), COALESCE(SUM(p.is_active), 0)
FROM categories c
LEFT JOIN links l ON l.category_id = c.id
LEFT JOIN products p ON p.id = l.product_id
WHERE c.company_id = ?1
GROUP BY c.id
ORDER BY c.name COLLATE es_natural)sql");
    s.bind_all(ctx.auth().company_id);
    json rows = json::array();
    while (s.step()) {
      rows.push_back(json{{"name", s.text_at(0)}, {"product_count", s.int_at(1)}, {"active_count", s.int_at(2)}});
    }
    send_json(ctx.res, 200, rows);
  });

  // reassignCategory: rename (to a new name), merge (to an existing one) or remove (to null).
  router.post("/api/products/categories/reassign", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string from = fields.required_text("from", "Indica la categoría.");
    const std::optional<std::string> to = fields.optional_text("to");
    if (from.size() > kMaxCategoryBytes || (to && to->size() > kMaxCategoryBytes)) {
      fields.add_error("to", "El nombre puede tener hasta 120 caracteres.");
    }
    fields.check();
    Db& db = ctx.db();
    Transaction tx(db);
    const auto from_id = db.scalar("SELECT id FROM categories WHERE company_id = ? AND name = ?", ctx.auth().company_id, from);
    if (!from_id) throw text_error(404, "La categoría no existe.");
    const std::int64_t affected = reassign_category(db, ctx.auth().company_id, *from_id, to);
    tx.commit();
    send_json(ctx.res, 200, json{{"products_affected", affected}});
  });

  // getCategoryMargins: what the owner set on the margins page; nothing set is no margin.
  router.get("/api/companies/me/category-margins", Access::SignedIn, [](RequestContext& ctx) {
    const json company = ctx.scope().company();
    json margins = json::object();
    if (const auto found = company.find("category_margins"); found != company.end() && found->is_object()) {
      for (const auto& [name, value] : found->items()) {
        if (value.is_number() && value.get<double>() >= 0) margins[name] = value;
      }
    }
    send_json(ctx.res, 200, json{{"margins", margins}});
  });
}

}  // namespace quelmora::service
