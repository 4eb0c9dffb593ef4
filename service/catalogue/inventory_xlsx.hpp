#pragma once

// The inventory as a spreadsheet: one row per product of the scope, its codes, prices, stock per
// branch and state. Written row by row from the database, never holding the catalogue in memory.

#include <cstdint>
#include <string>

#include "store/db.hpp"

namespace quelmora::service {

// scope: "all", "active" or "archived". Answers the .xlsx file's bytes.
std::string inventory_xlsx(Db& db, std::int64_t company_id, const std::string& scope);

}  // namespace quelmora::service
