#pragma once

// A sale in two steps: created awaiting payment (priced by the service, stock checked, nothing
// moved), then confirmed (stock deducted, cash booked, points added, document issued) or rejected
// (nothing moved, nothing issued). Each step runs in one write transaction of the caller's.

#include <cstdint>

#include "auth/auth.hpp"
#include "http/contract.hpp"
#include "store/db.hpp"

namespace quelmora::service {

// Creates the sale described by `body` (the createSale body) and answers it as load_sale does.
// Must run inside a write transaction (once_per_key's).
json create_sale(Db& db, const AuthContext& auth, const json& company, const json& body);

// Confirms the payment of a pending sale; a paid sale comes back as it is.
json confirm_sale_payment(Db& db, const AuthContext& auth, const json& company, std::int64_t sale_id,
                          const json& body);

// Rejects the payment of a pending sale; a rejected sale comes back as it is.
json reject_sale_payment(Db& db, const AuthContext& auth, std::int64_t sale_id);

}  // namespace quelmora::service
