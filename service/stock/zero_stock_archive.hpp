#pragma once

// Archiving in one go the active products that have nothing in any branch. Products whose stock
// is not counted have no stock to be zero and are left alone; so is any product with stock below
// zero somewhere (it was sold without stock, and a recount is due before it goes).

#include <cstdint>

#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// {affected, sample_names}: what an archive would take now.
json preview_zero_stock_archive(Db& db, std::int64_t company_id);

// Archives them; answers {affected}. Runs in one transaction.
json apply_zero_stock_archive(Db& db, std::int64_t company_id);

}  // namespace quelmora::service
