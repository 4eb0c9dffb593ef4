#pragma once

// What the counter may offer next to a cart: deterministic sections drawn from the shop's own
// sales of the last 30 days and its stock. A product already in the cart is never offered, nor
// is one that the branch cannot sell now.

#include <cstdint>
#include <optional>
#include <vector>

#include "common/clock.hpp"
#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// `company` is the company as answered to the client (its sales-engine switches are read);
// `branch_id` is the selling branch (null: stock of every branch counts).
json pos_suggestions(Db& db, const json& company, std::optional<std::int64_t> branch_id,
                     const std::vector<std::int64_t>& cart_ids, TimePoint now);

}  // namespace quelmora::service
