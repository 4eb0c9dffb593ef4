#pragma once

// The product record as the inventory and the product form read it: every field of the product,
// its categories, its supplier's name and its stock per branch. Loaded for a handful of ids at a
// time (a page, one product), never for the whole catalogue.

#include <cstdint>
#include <optional>
#include <vector>

#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// The records of these products of the company, in the order given; other ids are left out.
json load_product_records(Db& db, std::int64_t company_id, const std::vector<std::int64_t>& ids);

// One record, or nothing when the product is not the company's.
std::optional<json> load_product_record(Db& db, std::int64_t company_id, std::int64_t id);

// The product's id when it belongs to the company; 404 "Producto no encontrado." otherwise.
std::int64_t require_product(Db& db, std::int64_t company_id, std::int64_t id);

// A stored quantity (whole units or thousandths) back in the units the client reads.
json stock_number_json(std::int64_t stored, bool bulk);

}  // namespace quelmora::service
