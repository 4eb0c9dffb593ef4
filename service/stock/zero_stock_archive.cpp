/*
 * Counts, samples and archives the products picked by the one filter text kWithoutStock, so a
 * preview and the apply after it use the same rule. A product with no stock row at all passes the
 * filter, and a single nonzero row in any branch, above or below zero, keeps it out.
 */
#include "stock/zero_stock_archive.hpp"

#include <fmt/format.h>

#include "common/clock.hpp"

namespace quelmora::service {

namespace {

constexpr int kSamples = 8;

constexpr const char* kWithoutStock =
    "FROM products p WHERE p.company_id = ?1 AND p.is_active = 1 AND p.track_stock = 1 AND NOT EXISTS ("
    "SELECT 1 FROM product_stock ps WHERE ps.product_id = p.id AND ps.quantity != 0)";

}  // namespace

json preview_zero_stock_archive(Db& db, std::int64_t company_id) {
  const std::int64_t affected = db.scalar(fmt::format("SELECT COUNT(*) {}", kWithoutStock), company_id).value_or(0);
  // Sorted by name, then by id so equal names always come out in the same order; ?2 caps the
  // sample at kSamples.
  Stmt s = db.prepare(fmt::format("SELECT p.name {} ORDER BY p.name COLLATE es_natural, p.id LIMIT ?2", kWithoutStock));
  s.bind_all(company_id, kSamples);
  json names = json::array();
  while (s.step()) names.push_back(s.text_at(0));
  return json{{"affected", affected}, {"sample_names", std::move(names)}};
}

json apply_zero_stock_archive(Db& db, std::int64_t company_id) {
  Transaction tx(db);
  db.run(fmt::format("UPDATE products SET is_active = 0, updated_at = ?2 WHERE id IN (SELECT p.id {})", kWithoutStock),
         company_id, now_iso());
  const std::int64_t affected = db.changes();
  tx.commit();
  return json{{"affected", affected}};
}

}  // namespace quelmora::service
