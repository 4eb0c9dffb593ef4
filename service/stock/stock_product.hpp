#pragma once

// What stock operations need to know of a product and a branch, read within the caller's company.

#include <cstdint>
#include <string>

#include "store/db.hpp"

namespace quelmora::service {

struct StockProduct {
  std::int64_t id = 0;
  std::string name;
  std::string sku;
  bool bulk = false;
  bool tracks_stock = true;
};

// 404 "Producto no encontrado." unless the product is the company's.
StockProduct stock_product(Db& db, std::int64_t company_id, std::int64_t product_id);

// The branch's name; 404 "La sucursal no existe." unless it is the company's.
std::string stock_branch_name(Db& db, std::int64_t company_id, std::int64_t branch_id);

}  // namespace quelmora::service
