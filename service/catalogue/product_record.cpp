/*
 * Builds product records as JSON in three queries: the product row with its category and supplier
 * names, then its categories, then its stock per branch. Each later query attaches its rows
 * through an id-to-position index into the records vector. The ids are bound as one JSON array
 * text and expanded by json_each, so the same statements serve one id or a page of them. Only the
 * company's products are loaded, and the answer follows the order of the given ids.
 */
#include "catalogue/product_record.hpp"

#include <unordered_map>

#include "selling/pos_catalog.hpp"

namespace quelmora::service {

namespace {

// Gives the text bound for json_each; for ids {4, 9} the dump is "[4,9]".
json ids_json(const std::vector<std::int64_t>& ids) {
  json list = json::array();
  for (const auto id : ids) list.push_back(id);
  return list;
}

json text_or_null(const Stmt& s, int i) { return s.null_at(i) ? json(nullptr) : json(s.text_at(i)); }

// The text is parsed with exceptions off, so a stored value that is not valid JSON gives the
// fallback instead of failing the whole load.
json json_column(const Stmt& s, int i, json fallback) {
  if (s.null_at(i)) return fallback;
  json parsed = json::parse(s.text_at(i), nullptr, false);
  return parsed.is_discarded() ? fallback : parsed;
}

}  // namespace

json stock_number_json(std::int64_t stored, bool bulk) { return quantity_json(stored, bulk); }

json load_product_records(Db& db, std::int64_t company_id, const std::vector<std::int64_t>& ids) {
  json answer = json::array();
  // With no ids the database is not queried at all.
  if (ids.empty()) return answer;
  const std::string id_list = ids_json(ids).dump();
  std::vector<json> records;
  std::unordered_map<std::int64_t, std::size_t> index;
  {
    Stmt s = db.prepare(R"sql(
SELECT p.id, p.sku, p.barcode, p.name, p.description, c.name, p.brand, p.cost, p.price, p.image_url, p.attributes,
       p.supplier_id, sup.name, p.measurement_value, p.measurement_unit, p.size, p.is_featured, p.sale_mode,
       p.sale_unit, p.track_stock, p.made_to_order, p.max_per_order, p.is_addon, p.storefront_visible,
       p.public_name, p.public_description, p.public_image_url, p.public_show_price, p.public_gallery_urls,
       p.is_active, p.created_at, p.external_product_id, p.external_url, p.external_hidden,
       p.image_added_by_cashier, p.variant_group_id, p.variant_label
FROM json_each(?2) wanted
CROSS JOIN products p ON p.id = wanted.value
LEFT JOIN categories c ON c.id = p.category_id
LEFT JOIN suppliers sup ON sup.id = p.supplier_id
WHERE p.company_id = ?1)sql");
    s.bind_all(company_id, id_list);
    while (s.step()) {
      const std::int64_t id = s.int_at(0);
      // Later queries find a product's record through this map, so it must be filled before they
      // run.
      index[id] = records.size();
      // A missing sku reads as an empty string, while the other missing texts read as null.
      records.push_back(json{
          {"id", id},
          {"sku", s.null_at(1) ? json("") : json(s.text_at(1))},
          {"barcode", text_or_null(s, 2)},
          {"name", s.text_at(3)},
          {"description", text_or_null(s, 4)},
          {"category", text_or_null(s, 5)},
          {"categories", json::array()},
          {"brand", text_or_null(s, 6)},
          {"cost", s.int_at(7)},
          {"price", s.int_at(8)},
          {"image_url", text_or_null(s, 9)},
          {"attributes", json_column(s, 10, nullptr)},
          {"supplier_id", s.null_at(11) ? json(nullptr) : json(s.int_at(11))},
          {"supplier_name", text_or_null(s, 12)},
          {"measurement_value", s.null_at(13) ? json(nullptr) : json(s.real_at(13))},
          {"measurement_unit", text_or_null(s, 14)},
          {"size", text_or_null(s, 15)},
          {"is_featured", s.int_at(16) != 0},
          {"sale_mode", s.text_at(17)},
          {"sale_unit", text_or_null(s, 18)},
          {"tracks_stock", s.int_at(19) != 0},
          {"made_to_order", s.int_at(20) != 0},
          {"max_per_order", s.null_at(21) ? json(nullptr) : json(s.int_at(21))},
          {"is_addon", s.int_at(22) != 0},
          {"storefront_visible", s.int_at(23) != 0},
          {"public_name", text_or_null(s, 24)},
          {"public_description", text_or_null(s, 25)},
          {"public_image_url", text_or_null(s, 26)},
          {"public_show_price", s.int_at(27) != 0},
          {"public_gallery_urls", json_column(s, 28, json::array())},
          {"is_active", s.int_at(29) != 0},
          {"stocks", json::array()},
          {"total_stock", 0},
          // Nothing is on its way between branches until transfers exist.
          {"in_transit_quantity", 0},
          {"created_at", s.text_at(30)},
          {"external_product_id", text_or_null(s, 31)},
          {"external_url", text_or_null(s, 32)},
          {"external_hidden", s.int_at(33) != 0},
          {"variant_of_published_group", false},
          {"image_added_by_cashier", s.int_at(34) != 0},
          {"variant_group_id", s.null_at(35) ? json(nullptr) : json(s.int_at(35))},
          {"variant_value", text_or_null(s, 36)},
      });
    }
  }
  {
    // This query has no company filter of its own; it relies on the index check below.
    Stmt s = db.prepare(R"sql(
SELECT pc.product_id, c.name, pc.is_primary
FROM json_each(?1) wanted
CROSS JOIN product_categories pc ON pc.product_id = wanted.value
JOIN categories c ON c.id = pc.category_id
ORDER BY pc.product_id, pc.position, c.name)sql");
    s.bind_all(id_list);
    while (s.step()) {
      const auto found = index.find(s.int_at(0));
      // Rows for ids the first query did not load, such as another company's products, have no
      // index entry and are skipped.
      if (found == index.end()) continue;
      records[found->second]["categories"].push_back(json{{"name", s.text_at(1)}, {"is_primary", s.int_at(2) != 0}});
    }
  }
  {
    std::unordered_map<std::int64_t, std::int64_t> totals;
    // The branch join also requires the branch to be the product's company's, so a stock row under
    // a foreign branch is not shown.
    Stmt s = db.prepare(R"sql(
SELECT ps.product_id, ps.branch_id, b.name, ps.quantity, ps.reorder_point, ps.reserved_quantity,
       p.sale_mode = 'bulk'
FROM json_each(?2) wanted
CROSS JOIN products p ON p.id = wanted.value
JOIN product_stock ps ON ps.product_id = p.id
JOIN branches b ON b.id = ps.branch_id AND b.company_id = p.company_id
WHERE p.company_id = ?1
ORDER BY ps.product_id, ps.branch_id)sql");
    s.bind_all(company_id, id_list);
    while (s.step()) {
      const auto found = index.find(s.int_at(0));
      if (found == index.end()) continue;
      // The last column is the comparison sale_mode = 'bulk', used to convert quantities in the
      // client's units.
      const bool bulk = s.int_at(6) != 0;
      json& record = records[found->second];
      record["stocks"].push_back(json{
          {"branch_id", s.int_at(1)},
          {"branch_name", s.text_at(2)},
          {"quantity", stock_number_json(s.int_at(3), bulk)},
          {"reorder_point", s.null_at(4) ? json(nullptr) : stock_number_json(s.int_at(4), bulk)},
          {"reserved_quantity", stock_number_json(s.int_at(5), bulk)},
      });
      // Totals are summed in stored units and converted once afterwards; for a bulk product,
      // stored rows of 1500 and 250 add to 1750 before conversion.
      totals[s.int_at(0)] += s.int_at(3);
    }
    // Only products with stock rows get a total here; the others keep the 0 set when the record
    // was built.
    for (auto& [id, total] : totals) {
      json& record = records[index[id]];
      record["total_stock"] = stock_number_json(total, record["sale_mode"] == "bulk");
    }
  }
  // The answer follows the given ids rather than the query order, and ids without a record are
  // left out.
  for (const auto id : ids) {
    if (const auto found = index.find(id); found != index.end()) answer.push_back(std::move(records[found->second]));
  }
  return answer;
}

std::optional<json> load_product_record(Db& db, std::int64_t company_id, std::int64_t id) {
  json list = load_product_records(db, company_id, {id});
  // An empty list means the product does not exist or belongs to another company.
  if (list.empty()) return std::nullopt;
  return std::move(list[0]);
}

std::int64_t require_product(Db& db, std::int64_t company_id, std::int64_t id) {
  // The check counts only rows of this company, so another company's id is answered 404 like an
  // unknown one.
  if (!db.scalar("SELECT 1 FROM products WHERE id = ? AND company_id = ?", id, company_id)) {
    throw text_error(404, "Producto no encontrado.");
  }
  // The id comes back unchanged, so a caller can validate and use it in one expression.
  return id;
}

}  // namespace quelmora::service
