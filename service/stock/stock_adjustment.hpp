#pragma once

// The quick +/− of the inventory: a signed amount added to one branch's stock, never taking it
// below what is reserved for pending orders.

#include <cstdint>

#include "common/company_scope.hpp"
#include "http/contract.hpp"

namespace quelmora::service {

// {branch_id, delta}; answers the product record. Runs in the caller's transaction (the key's).
json adjust_product_stock(const CompanyScope& scope, std::int64_t product_id, const json& body);

}  // namespace quelmora::service
