#pragma once

// Product records as the counter reads them: codes, price, sale mode, stock per branch, variant
// data. Never the cost.

#include <cstdint>
#include <vector>

#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// {products: active records, archived: deactivated records, variant_groups}.
json pos_catalog(Db& db, std::int64_t company_id);

// The records of these products, in the order given; ids of other companies are left out.
json product_records(Db& db, std::int64_t company_id, const std::vector<std::int64_t>& ids);

// A stored quantity (whole units, or thousandths for bulk products) as the client reads it:
// 3 for units, 1.25 for 1250 thousandths of a kilo.
json quantity_json(std::int64_t stored, bool bulk);

}  // namespace quelmora::service
