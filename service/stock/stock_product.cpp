/*
 * Reads the few facts about a product and a branch that stock operations need, each lookup limited
 * to the given company so that another company's id answers 404.
 */
#include "stock/stock_product.hpp"

#include "http/contract.hpp"

namespace quelmora::service {

StockProduct stock_product(Db& db, std::int64_t company_id, std::int64_t product_id) {
  // sale_mode = 'bulk' comes back as 1 or 0, and a missing sku comes back as an empty string.
  Stmt s = db.prepare(
      "SELECT id, name, COALESCE(sku, ''), sale_mode = 'bulk', track_stock FROM products WHERE id = ? AND company_id = ?");
  s.bind_all(product_id, company_id);
  if (!s.step()) throw text_error(404, "Producto no encontrado.");
  return StockProduct{s.int_at(0), s.text_at(1), s.text_at(2), s.int_at(3) != 0, s.int_at(4) != 0};
}

std::string stock_branch_name(Db& db, std::int64_t company_id, std::int64_t branch_id) {
  Stmt s = db.prepare("SELECT name FROM branches WHERE id = ? AND company_id = ?");
  s.bind_all(branch_id, company_id);
  if (!s.step()) throw text_error(404, "La sucursal no existe.");
  return s.text_at(0);
}

}  // namespace quelmora::service
