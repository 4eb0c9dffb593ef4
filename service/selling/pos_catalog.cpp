/*
 * Builds JSON product records for a company with two queries: the products with their category
 * name, then their per-branch stock rows, matched to the records by product id in memory. Both
 * queries take the same optional JSON array of ids, where null means every product. pos_catalog
 * splits the records into active and archived and adds the variant groups; product_records returns
 * the records for the given ids in the order asked. quantity_json turns stored thousandths of bulk
 * products back into the sale unit.
 */
#include "selling/pos_catalog.hpp"

#include <unordered_map>

namespace quelmora::service {

namespace {

// Turns the ids into a JSON array whose text is bound as ?2 for json_each.
json ids_json(const std::vector<std::int64_t>& ids) {
  json list = json::array();
  for (const auto id : ids) list.push_back(id);
  return list;
}

// Every record of the company, or only those listed (`only` is a JSON array of ids, or null).
std::vector<json> load_records(Db& db, std::int64_t company_id, const std::optional<std::string>& only) {
  std::vector<json> records;
  // Product id to its position in records, so each stock row finds its record.
  std::unordered_map<std::int64_t, std::size_t> index;
  {
    Stmt s = db.prepare(R"sql(
SELECT p.id, p.name, p.sku, p.barcode, p.brand, c.name, p.price, p.is_active, p.track_stock, p.sale_mode,
       p.sale_unit, p.image_url, p.variant_group_id, p.variant_label, p.size, p.measurement_value,
       p.measurement_unit
FROM products p
LEFT JOIN categories c ON c.id = p.category_id
WHERE p.company_id = ?1 AND (?2 IS NULL OR p.id IN (SELECT value FROM json_each(?2)))
ORDER BY p.name COLLATE NOCASE, p.id)sql");
    s.bind_all(company_id, only);
    // A NULL column becomes JSON null instead of an empty string.
    auto text = [&](int i) { return s.null_at(i) ? json(nullptr) : json(s.text_at(i)); };
    while (s.step()) {
      const std::int64_t id = s.int_at(0);
      index[id] = records.size();
      records.push_back(json{
          {"id", id},
          {"name", s.text_at(1)},
          {"sku", s.text_at(2)},
          {"barcode", text(3)},
          {"brand", text(4)},
          {"category", text(5)},
          {"price", s.int_at(6)},
          {"is_active", s.int_at(7) != 0},
          {"tracks_stock", s.int_at(8) != 0},
          {"sale_mode", s.text_at(9)},
          {"sale_unit", text(10)},
          {"image_url", text(11)},
          {"variant_group_id", s.null_at(12) ? json(nullptr) : json(s.int_at(12))},
          {"variant_value", text(13)},
          {"size", text(14)},
          {"measurement_value", s.null_at(15) ? json(nullptr) : json(s.real_at(15))},
          {"measurement_unit", text(16)},
          {"stocks", json::array()},
      });
    }
  }
  // Stock rows count only for branches of the product's own company. They are ordered by product
  // and then branch, so each record's stocks come in branch order.
  Stmt s = db.prepare(R"sql(
SELECT ps.product_id, ps.branch_id, ps.quantity, ps.reserved_quantity, p.sale_mode = 'bulk'
FROM product_stock ps
JOIN products p ON p.id = ps.product_id
JOIN branches b ON b.id = ps.branch_id AND b.company_id = p.company_id
WHERE p.company_id = ?1 AND (?2 IS NULL OR p.id IN (SELECT value FROM json_each(?2)))
ORDER BY ps.product_id, ps.branch_id)sql");
  s.bind_all(company_id, only);
  while (s.step()) {
    const auto found = index.find(s.int_at(0));
    // Stock rows whose product was not loaded by the first query are skipped.
    if (found == index.end()) continue;
    const bool bulk = s.int_at(4) != 0;
    records[found->second]["stocks"].push_back(json{{"branch_id", s.int_at(1)},
                                                    {"quantity", quantity_json(s.int_at(2), bulk)},
                                                    {"reserved_quantity", quantity_json(s.int_at(3), bulk)}});
  }
  return records;
}

}  // namespace

// Bulk stock is held in thousandths: 1500 gives 1.5 and 2000 gives the integer 2. Unit products
// are returned as stored.
json quantity_json(std::int64_t stored, bool bulk) {
  if (!bulk) return stored;
  if (stored % 1000 == 0) return stored / 1000;
  return static_cast<double>(stored) / 1000.0;
}

json pos_catalog(Db& db, std::int64_t company_id) {
  json products = json::array();
  json archived = json::array();
  for (auto& record : load_records(db, company_id, std::nullopt)) {
    (record["is_active"].get<bool>() ? products : archived).push_back(std::move(record));
  }
  // attribute_name is returned under the key axis_label.
  json groups = json::array();
  Stmt s = db.prepare("SELECT id, name, attribute_name FROM variant_groups WHERE company_id = ? ORDER BY id");
  s.bind_all(company_id);
  while (s.step()) groups.push_back(json{{"id", s.int_at(0)}, {"name", s.text_at(1)}, {"axis_label", s.text_at(2)}});
  return json{{"products", std::move(products)}, {"archived", std::move(archived)}, {"variant_groups", std::move(groups)}};
}

json product_records(Db& db, std::int64_t company_id, const std::vector<std::int64_t>& ids) {
  json answer = json::array();
  // An empty list answers an empty array without querying.
  if (ids.empty()) return answer;
  auto records = load_records(db, company_id, ids_json(ids).dump());
  std::unordered_map<std::int64_t, std::size_t> by_id;
  for (std::size_t i = 0; i < records.size(); ++i) by_id[records[i]["id"].get<std::int64_t>()] = i;
  // The answer follows the order of ids: an id not found for the company is left out, and a
  // repeated id repeats its record.
  for (const auto id : ids) {
    if (const auto found = by_id.find(id); found != by_id.end()) answer.push_back(records[found->second]);
  }
  return answer;
}

}  // namespace quelmora::service
