#pragma once

// What is done in a support session is on record as done by the maker's staff on behalf of the
// owner the session acts as, never as the owner's own work.

#include <cstdint>
#include <optional>

#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// The support access behind a record: support_access_id, staff_name, on_behalf_of_name and the
// line shown for it ("Por soporte de Quelmora ({staff}) en nombre de {owner}"); null without one.
json support_access_record(Db& db, std::optional<std::int64_t> support_access_id);

// The same for a sale, from the access its creation was done in.
json support_access_of_sale(Db& db, std::int64_t sale_id);

}  // namespace quelmora::service
