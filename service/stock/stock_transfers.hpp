#pragma once

// Moving stock between branches: one transfer from a branch to another, or a distribution from
// one branch to several (one transfer per destination). Either applies whole or not at all, and
// never takes the source below what it has free.

#include <cstdint>

#include "common/company_scope.hpp"
#include "http/contract.hpp"

namespace quelmora::service {

// {source_branch_id, dest_branch_id, lines: [{product_id, quantity}], notes}; answers {id, total_items}.
json create_stock_transfer(const CompanyScope& scope, const json& body);

// {source_branch_id, targets: [{dest_branch_id, lines}], notes}; answers {message, transfer_ids}.
json distribute_stock(const CompanyScope& scope, const json& body);

// The company's transfers, newest first, each with its items.
json list_stock_transfers(Db& db, std::int64_t company_id);
// One transfer; 404 when it is not the company's.
json get_stock_transfer(Db& db, std::int64_t company_id, std::int64_t transfer_id);

}  // namespace quelmora::service
